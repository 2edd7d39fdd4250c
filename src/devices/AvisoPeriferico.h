#pragma once

// The device warnings' hook lives with the operator messages of every lower layer.
#include "base/AvisoOperador.h"

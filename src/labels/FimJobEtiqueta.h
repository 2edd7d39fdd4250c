#pragma once

// Thrown by a step of the label job that has already shown its message and ends
// the job.
class FimJobEtiqueta
{
};

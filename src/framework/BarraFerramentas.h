#pragma once

class QWidget;

// Lays a tool bar's controls out from left to right by their "Tag" property. A bar
// laid out by a box layout is reordered in its layout (the tagged visible controls
// first, in tag order); any other bar has its controls moved.
void OrganizaBarraFerramentas(QWidget *barra);

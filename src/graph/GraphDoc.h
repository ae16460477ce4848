#pragma once
// The document of a graph window: the records of one .dat file in time order, every one of
// them drawn (records repeating an instant are handled by the drawing rules).
//
// User-interface thread only.

#include "ui/DatDocument.h"

class CGraphDoc : public CDatDocument {};

#pragma once
// The document of a live data window. It holds nothing of its own: the concentrators' data
// lives in their readings blocks, and the view sets the title.

#include "ui/DocTemplate.h"

class CDataDoc : public CDocument {};

#pragma once

#include "Image.h"

namespace assets {

// A bird's-eye view of a model city of blocks: streets, roofs of many heights with their
// shadows, parks, a domed building at the centre and a river; 8-bit, palettised.
IndexedImage draw_model_view_picture();

}

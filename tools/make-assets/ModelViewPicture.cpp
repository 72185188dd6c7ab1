/*
 * Renders the city in full colour, then maps each pixel on its own through nearest_entry, with no
 * error carried to neighbours, so the indices keep the renderer's top-down row order.
 */
#include "ModelViewPicture.h"

#include "CityLayout.h"
#include "CityPalette.h"
#include "CityRenderer.h"

namespace assets {

namespace {

constexpr int picture_width = 402; // rows of 402 indices, padded to 404
constexpr int picture_height = 240;
constexpr int samples_per_axis = 4;

}

IndexedImage draw_model_view_picture()
{
    std::vector<Rgb> colours = render_city(CityLayout::build(), picture_width, picture_height, samples_per_axis);
    IndexedImage image { picture_width, picture_height, {}, city_palette() };
    image.indices.reserve(colours.size());
    for (Rgb c : colours)
        image.indices.push_back(nearest_entry(image.palette, c));
    return image;
}

}

/*
 * Renders the city by casting rays from a single camera above the picture's middle down to the
 * ground plane, averaging several rays per pixel. Scene files each object in grids by where it can
 * be seen, where its shadow can fall and where it darkens the ground, so a ray tests only nearby
 * candidates. A sample finds the nearest hit, describes the surface there, tests for shadow and
 * turns material and light level into a colour. Ids number the buildings first and the balls after
 * them, in every grid and hit.
 */
#include "CityRenderer.h"

#include "Noise.h"
#include "SpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace assets {

namespace {

constexpr double camera_height = 650;
// Points from the scene toward the sun, up and to the top left of the picture, so shadows fall to
// the bottom right.
Vec3 const sun = normalize({ -0.55, -0.7, 1.75 });
// Open flat ground gets 0.42 + 0.8 * 0.89, about 1.13. Changing these moves levels against the
// range that the palette covers.
constexpr double ambient = 0.42;
constexpr double sunlight = 0.8;
constexpr double grid_margin = 60;
constexpr double grid_cell = 8;

struct Surface {
    Material material;
    double tone;
    Vec3 normal;
    // Dims only the ambient light, while tone scales ambient and direct light alike.
    double occlusion { 1 };
    double shine { 0 }; // extra level where a smooth surface mirrors the bright sky
};

struct Hit {
    // In multiples of the ray's direction vector, which need not have unit length.
    double t;
    // The hit functions leave this at 0; nearest fills it in.
    std::uint32_t id;
    Vec3 normal;
};

// Narrows the ray to the stretch that lies between each pair of opposite faces; the box is hit if
// something remains. Only entry from outside counts, so a ray starting inside the box reports no
// hit.
std::optional<Hit> hit_box(Vec3 origin, Vec3 dir, Building const& b, double t_max)
{
    double lo[3] = { b.x0, b.y0, b.z0 };
    double hi[3] = { b.x1, b.y1, b.z1 };
    double o[3] = { origin.x, origin.y, origin.z };
    double d[3] = { dir.x, dir.y, dir.z };
    double t_enter = -std::numeric_limits<double>::max();
    double t_exit = std::numeric_limits<double>::max();
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces would divide by zero. It misses if it starts outside them,
        // and otherwise they set no limit.
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i])
                return {};
            continue;
        }
        double t0 = (lo[i] - o[i]) / d[i];
        double t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        // The face entered last is where the ray really meets the box, so its axis decides the
        // normal.
        if (t0 > t_enter) {
            t_enter = t0;
            axis = i;
        }
        t_exit = std::min(t_exit, t1);
    }
    if (axis < 0 || t_enter > t_exit || t_enter <= 1e-6 || t_enter >= t_max)
        return {};
    Vec3 n;
    if (axis == 0)
        n = { dir.x > 0 ? -1.0 : 1.0, 0, 0 };
    else if (axis == 1)
        n = { 0, dir.y > 0 ? -1.0 : 1.0, 0 };
    else
        n = { 0, 0, dir.z > 0 ? -1.0 : 1.0 };
    return Hit { t_enter, 0, n };
}

// Solves the quadratic for the ray and the sphere, using half of the linear term, and takes the
// nearer root.
std::optional<Hit> hit_ball(Vec3 origin, Vec3 dir, Ball const& ball, double t_max)
{
    Vec3 oc = origin - ball.centre;
    double a = dot(dir, dir);
    double half_b = dot(oc, dir);
    double c = dot(oc, oc) - ball.radius * ball.radius;
    double disc = half_b * half_b - a * c;
    if (disc < 0)
        return {};
    double t = (-half_b - std::sqrt(disc)) / a;
    if (t <= 1e-6 || t >= t_max)
        return {};
    Vec3 p = origin + dir * t;
    // The part under z_min doesn't exist. The farther root is not tried, and the cut has no flat
    // face of its own.
    if (p.z < ball.z_min)
        return {};
    // Dividing by the radius gives the normal unit length.
    return Hit { t, 0, (p - ball.centre) * (1 / ball.radius) };
}

class Scene {
public:
    Scene(CityLayout const& city, double width, double height)
        : m_city(city)
        , m_camera { width / 2, height / 2, camera_height }
        , m_view(-grid_margin, -grid_margin, width + grid_margin, height + grid_margin, grid_cell)
        , m_shadow(-grid_margin, -grid_margin, width + grid_margin, height + grid_margin, grid_cell)
        , m_near(-grid_margin, -grid_margin, width + grid_margin, height + grid_margin, grid_cell)
    {
        auto const& buildings = city.buildings();
        for (std::uint32_t i = 0; i < buildings.size(); ++i) {
            Building const& b = buildings[i];
            add(i, b.x0, b.y0, b.x1, b.y1, b.z0, b.z1);
            // Only objects that reach the ground darken it. The 3 units of reach must match the
            // distance at which ground() stops darkening.
            if (b.z0 == 0)
                m_near.insert(i, b.x0 - 3, b.y0 - 3, b.x1 + 3, b.y1 + 3);
        }
        auto const& balls = city.balls();
        for (std::uint32_t i = 0; i < balls.size(); ++i) {
            Ball const& ball = balls[i];
            double r = ball.radius;
            std::uint32_t id = std::uint32_t(buildings.size()) + i;
            add(id, ball.centre.x - r, ball.centre.y - r, ball.centre.x + r, ball.centre.y + r, std::max(ball.z_min, ball.centre.z - r),
                ball.centre.z + r);
            if (ball.z_min == 0)
                m_near.insert(id, ball.centre.x - r - 3, ball.centre.y - r - 3, ball.centre.x + r + 3, ball.centre.y + r + 3);
        }
    }

    // The colour seen at picture point (u, v), which is also the ground point where the ray ends
    // if nothing is in the way.
    Rgb sample(double u, double v) const
    {
        // Left at full length so that t = 1 is the ground plane. The limit of 1.0 below thus
        // rejects everything behind the ground.
        Vec3 dir = Vec3 { u, v, 0 } - m_camera;
        std::optional<Hit> hit = nearest(m_camera, dir, m_view.at(u, v), 1.0);
        Vec3 p = m_camera + dir * (hit ? hit->t : 1.0);
        Surface s = hit ? surface(*hit, p) : ground(p);
        Vec3 n = normalize(s.normal);
        double direct = std::max(0.0, dot(n, sun));
        // Faces turned from the sun need no shadow ray. The small step along the normal keeps the
        // surface from shadowing itself.
        if (direct > 0 && in_shadow(p + n * 0.01))
            direct = 0;
        // Upward faces see the whole sky and get 1, while vertical walls get 0.72.
        double sky = 0.72 + 0.28 * std::max(0.0, n.z);
        double level = s.tone * (ambient * sky * s.occlusion + sunlight * direct) + s.shine;
        return material_colour(s.material, level);
    }

private:
    void add(std::uint32_t id, double x0, double y0, double x1, double y1, double z0, double z1)
    {
        // Where the object can appear on the picture: its top and bottom projected from the
        // camera.
        double top = camera_height / (camera_height - z1);
        // Height pushes a point away from the picture's middle. At 46 high the scale is 650 / 604,
        // about 1.076, so a point 100 off centre appears 107.6 off. Objects must stay below the
        // camera's height.
        double bottom = camera_height / (camera_height - z0);
        // Which end is outermost depends on the side of the middle: right of it the base gives the
        // least x and the top the greatest; left of it they swap.
        double vx0 = std::min(project_x(x0, top), project_x(x0, bottom));
        double vx1 = std::max(project_x(x1, top), project_x(x1, bottom));
        double vy0 = std::min(project_y(y0, top), project_y(y0, bottom));
        double vy1 = std::max(project_y(y1, top), project_y(y1, bottom));
        m_view.insert(id, vx0, vy0, vx1, vy1);
        // Where on the ground, or on anything lower, the object's shadow can fall.
        double reach = z1 / sun.z;
        // Away from the sun: an object 10 high reaches about 3.1 right and 4 down. The footprint
        // is included, so points at any height on or beside the object find it.
        double sx = -sun.x * reach;
        double sy = -sun.y * reach;
        m_shadow.insert(id, std::min(x0, x0 + sx), std::min(y0, y0 + sy), std::max(x1, x1 + sx), std::max(y1, y1 + sy));
    }

    double project_x(double x, double scale) const { return m_camera.x + (x - m_camera.x) * scale; }
    double project_y(double y, double scale) const { return m_camera.y + (y - m_camera.y) * scale; }

    // Each hit lowers t_max, so a later candidate replaces the best only if it is nearer. The
    // order of the ids doesn't matter.
    std::optional<Hit> nearest(Vec3 origin, Vec3 dir, std::span<std::uint32_t const> ids, double t_max) const
    {
        std::optional<Hit> best;
        auto const& buildings = m_city.buildings();
        for (std::uint32_t id : ids) {
            std::optional<Hit> h = id < buildings.size() ? hit_box(origin, dir, buildings[id], t_max)
                                                         : hit_ball(origin, dir, m_city.balls()[id - buildings.size()], t_max);
            if (h) {
                h->id = id;
                best = h;
                t_max = h->t;
            }
        }
        return best;
    }

    // Any blocker settles it, so the search stops at the first hit. The huge limit treats the sun
    // as infinitely far.
    bool in_shadow(Vec3 p) const
    {
        auto const& buildings = m_city.buildings();
        for (std::uint32_t id : m_shadow.at(p.x, p.y)) {
            bool blocked = id < buildings.size() ? hit_box(p, sun, buildings[id], 1e9).has_value()
                                                 : hit_ball(p, sun, m_city.balls()[id - buildings.size()], 1e9).has_value();
            if (blocked)
                return true;
        }
        return false;
    }

    Surface surface(Hit const& hit, Vec3 p) const
    {
        auto const& buildings = m_city.buildings();
        if (hit.id >= buildings.size())
            return ball_surface(m_city.balls()[hit.id - buildings.size()], hit.normal, p);
        Building const& b = buildings[hit.id];
        // Box normals lie along an axis, so this is true for the top face alone.
        if (hit.normal.z > 0.5)
            return roof_surface(b, p);
        return wall_surface(b, hit.normal, p);
    }

    // The geometry stays a flat box top. Pitched roofs exist only as tilted normals, which make
    // the slopes catch the sun differently, so heights and shadows remain those of the box.
    static Surface roof_surface(Building const& b, Vec3 p)
    {
        double dx0 = p.x - b.x0;
        double dx1 = b.x1 - p.x;
        double dy0 = p.y - b.y0;
        double dy1 = b.y1 - p.y;
        double grain = value_noise(p.x * 0.8, p.y * 0.8, 101);
        Surface s { b.roof, 0.95 + 0.08 * grain, { 0, 0, 1 } };
        constexpr double pitch = 0.85;
        switch (b.shape) {
        case RoofShape::Flat: {
            double edge = std::min({ dx0, dx1, dy0, dy1 });
            if (!b.windows)
                break;
            if (edge < 0.8) {
                // The parapet's top gets a fixed tone that replaces the grain. Roofs without
                // windows, such as bridge decks, left the case above and stay plain.
                s.tone = 1.1;
            } else if (dx0 < 1.3 || dy0 < 1.3) {
                // The parapet on the sunward sides shades a strip of the roof.
                s.occlusion = 0.8;
                s.tone *= 0.75;
            }
            break;
        }
        case RoofShape::RidgeAlongX:
        case RoofShape::RidgeAlongY: {
            bool along_x = b.shape == RoofShape::RidgeAlongX;
            // Runs from -1 at one eave through 0 at the ridge to 1 at the other.
            double across = along_x ? (p.y - (b.y0 + b.y1) / 2) / ((b.y1 - b.y0) / 2) : (p.x - (b.x0 + b.x1) / 2) / ((b.x1 - b.x0) / 2);
            double side = across < 0 ? -1 : 1;
            s.normal = along_x ? Vec3 { 0, side * pitch, 1 } : Vec3 { side * pitch, 0, 1 };
            // Courses of tiles or slates.
            double course = std::fmod(std::abs(across) * 7, 1.0);
            // Seven courses on each slope, the first quarter of each a little darker.
            s.tone *= course < 0.25 ? 0.93 : 1.0;
            if (std::abs(across) < 0.09)
                s.tone *= 1.08;
            break;
        }
        case RoofShape::Hipped: {
            // The nearest edge picks the slope, which draws the hips along the corner diagonals. A
            // point 3 from the left and 4 from the top belongs to the left slope.
            double m = std::min({ dx0, dx1, dy0, dy1 });
            if (m == dx0)
                s.normal = { -pitch, 0, 1 };
            else if (m == dx1)
                s.normal = { pitch, 0, 1 };
            else if (m == dy0)
                s.normal = { 0, -pitch, 1 };
            else
                s.normal = { 0, pitch, 1 };
            break;
        }
        }
        return s;
    }

    static Surface wall_surface(Building const& b, Vec3 n, Vec3 p)
    {
        Surface s { b.wall, 0.96, n };
        // Walls stand in the dark of the street below.
        s.occlusion = 0.7 + 0.3 * smoothstep(0, 6, p.z - b.z0);
        if (!b.windows)
            return s;
        // The horizontal coordinate that runs along this wall, used to space the windows.
        double along = n.x != 0 ? p.y : p.x;
        double storey = std::fmod(p.z - b.z0, 3.0);
        // Storeys are 3 high with glass from 1.0 to 2.3 of each, counted from the base. A wall 10
        // high has three bands, and its last unit stays blank.
        bool window_band = storey > 1.0 && storey < 2.3;
        if (b.wall == Material::Glass) {
            s.tone = window_band ? 1.0 : 0.78;
            s.shine = window_band ? 0.12 : 0;
        } else if (window_band && std::fmod(along + 100, 2.6) > 0.9) {
            // Window openings are 1.7 wide with 0.9 of wall between. Adding 100 keeps the
            // remainder positive for slightly negative coordinates, since fmod keeps the sign.
            s.tone = 0.55;
        }
        return s;
    }

    static Surface ball_surface(Ball const& ball, Vec3 n, Vec3 p)
    {
        Surface s { ball.material, ball.tone, n };
        if (ball.ribbed) {
            double angle = std::atan2(n.y, n.x);
            // Sixteen ribs round the dome, following the direction in which the surface faces.
            s.tone *= 0.94 + 0.08 * std::cos(angle * 16);
        } else {
            double leaves = fractal_noise(p.x * 0.9 + p.z * 0.7, p.y * 0.9 - p.z * 0.4, 103, 2);
            s.tone *= 0.78 + 0.38 * leaves;
            // The underside of a crown is darker, down to 0.75 where it faces well below the
            // horizontal.
            s.occlusion = 0.75 + 0.25 * smoothstep(-0.6, 0.8, n.z);
        }
        return s;
    }

    Surface ground(Vec3 p) const
    {
        GroundSample g = m_city.ground(p.x, p.y);
        Surface s { g.material, g.tone, { 0, 0, 1 } };
        // Ground darkens at the foot of walls and under trees.
        double nearest = 3;
        auto const& buildings = m_city.buildings();
        for (std::uint32_t id : m_near.at(p.x, p.y)) {
            double d;
            if (id < buildings.size()) {
                Building const& b = buildings[id];
                // Zero when the point lies within the footprint along that axis, so the distance
                // is measured to the nearest wall or corner.
                double dx = std::max({ b.x0 - p.x, 0.0, p.x - b.x1 });
                double dy = std::max({ b.y0 - p.y, 0.0, p.y - b.y1 });
                d = std::hypot(dx, dy);
            } else {
                Ball const& ball = m_city.balls()[id - buildings.size()];
                // Measured from 0.8 of the radius, so the dark reaches slightly less far than the
                // crown's outline would give.
                d = std::max(0.0, std::hypot(p.x - ball.centre.x, p.y - ball.centre.y) - ball.radius * 0.8);
            }
            nearest = std::min(nearest, d);
        }
        // Falls to 0.65 against a wall and is 0.825 at 1.5 units. At 3, the starting value when
        // nothing is near, it is 1.
        s.occlusion = 1 - 0.35 * (1 - smoothstep(0, 3, nearest));
        if (g.material == Material::Water)
            s.shine = 0.08 * smoothstep(0.6, 0.9, value_noise(p.x * 0.5, p.y * 0.15, 107));
        return s;
    }

    // Held by reference: the layout must outlive the scene and keep its lists unchanged, because
    // the grids store indexes into them.
    CityLayout const& m_city;
    Vec3 m_camera;
    SpatialGrid m_view;
    SpatialGrid m_shadow;
    SpatialGrid m_near;
};

}

// Returns the pixels row by row from the top left. samples_per_axis must be at least 1.
std::vector<Rgb> render_city(CityLayout const& city, int width, int height, int samples_per_axis)
{
    Scene scene(city, width, height);
    std::vector<Rgb> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height));
    // Samples sit at the centres of equal subcells: with 2 per axis they fall at 0.25 and 0.75,
    // and each of the four counts for a quarter.
    double step = 1.0 / samples_per_axis;
    double weight = step * step;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb sum;
            for (int j = 0; j < samples_per_axis; ++j)
                for (int i = 0; i < samples_per_axis; ++i)
                    sum += scene.sample(x + (i + 0.5) * step, y + (j + 0.5) * step);
            pixels.push_back(sum * weight);
        }
    }
    return pixels;
}

}

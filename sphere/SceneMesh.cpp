/*
 * Builds the vertex arrays of the sphere view's drawables on the CPU and draws them with the
 * fixed-function pipeline. A decal starts in createDecal, which leaves the geometry to
 * updateBillboard; moving it later takes a new position and another updateBillboard. Arrows come
 * complete from createMarker. Only drawMesh calls GL, so the meshes can be built without a current
 * context.
 */
#include "SceneMesh.h"

#include "SphereScene.h"

#include <cmath>

using namespace juce::gl;

namespace
{
// Lengths and angles below this are treated as zero: nothing is normalised or turned by them.
constexpr float tiny = 1.0e-5f;

using Vec3 = std::array<float, 3>;

Vec3 cross (const Vec3& a, const Vec3& b)
{
    return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

float length (const Vec3& v)
{
    return std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vec3 scaled (const Vec3& v, float factor)
{
    return { v[0] * factor, v[1] * factor, v[2] * factor };
}

// A vector shorter than tiny comes back unchanged, so zero stays zero instead of becoming NaN.
Vec3 normalisedIfLong (const Vec3& v)
{
    const auto len = length (v);
    return len >= tiny ? scaled (v, 1.0f / len) : v;
}

Vec3 add (const Vec3& a, const Vec3& b)
{
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2] };
}

Vec3 subtract (const Vec3& a, const Vec3& b)
{
    return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}

// Overwrites three floats, for vertex 2 those at 6 to 8; the array must already be long enough.
void put (std::vector<float>& array, int vertex, const Vec3& v)
{
    std::copy (v.begin(), v.end(), array.begin() + vertex * 3);
}
} // namespace

void rotateAroundAxis (float vector[3], const float axis[3], float angle)
{
    // Each new component needs all three old ones, so the rotation reads from a copy.
    const Vec3 v { vector[0], vector[1], vector[2] };
    const auto len = length (v);

    if ((-tiny < len && len < tiny) || (-tiny < angle && angle < tiny))
        return;

    const Vec3 k = scaled ({ axis[0], axis[1], axis[2] }, 1.0f / length ({ axis[0], axis[1], axis[2] }));
    const Vec3 u = scaled (v, 1.0f / len);
    const auto c = std::cos (angle);
    const auto s = std::sin (angle);
    const auto kDotU = k[0] * u[0] + k[1] * u[1] + k[2] * u[2];
    const auto kCrossU = cross (k, u);

    // Rodrigues' formula on the unit vector, scaled back so that the length survives. Turning (0,
    // 0, -1) by pi / 2 about +Y leaves only the cross product, (-1, 0, 0).
    for (int i = 0; i < 3; ++i)
        vector[i] = (u[(size_t) i] * c + kCrossU[(size_t) i] * s + k[(size_t) i] * kDotU * (1.0f - c)) * len;
}

void updateBillboard (SceneMesh& mesh)
{
    auto p = mesh.position;
    const auto len = length (p);

    // A zero position has no direction: it stays, both tangents come out zero and the quad
    // collapses to a point.
    if (len >= tiny)
    {
        p = scaled (p, mesh.radius / len);
        mesh.position = p;
    }

    // On the vertical axis the up vector is useless for the first tangent: take it from Z instead.
    const bool onVerticalAxis = std::abs (p[0]) <= tiny && std::abs (p[2]) <= tiny;
    const auto u = normalisedIfLong (cross (p, onVerticalAxis ? Vec3 { 0.0f, 0.0f, 1.0f } : Vec3 { 0.0f, 1.0f, 0.0f }));
    // For p = (0, 0, -r), u is (1, 0, 0) and v is (0, -1, 0): corner 0 lies towards -x and +y and
    // takes texture coordinate (0, 1).
    const auto v = normalisedIfLong (cross (p, u));

    mesh.positions.resize (12);
    mesh.normals.resize (12);
    mesh.texCoords = { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f };

    const auto h = mesh.halfHeight;
    const auto w = mesh.halfWidth;
    // This order matches texCoords and winds the strip counterclockwise seen from outside; the
    // culling in the far pass relies on it.
    put (mesh.positions, 0, subtract (subtract (p, scaled (u, h)), scaled (v, w)));
    put (mesh.positions, 1, subtract (add (p, scaled (u, h)), scaled (v, w)));
    put (mesh.positions, 2, add (subtract (p, scaled (u, h)), scaled (v, w)));
    put (mesh.positions, 3, add (add (p, scaled (u, h)), scaled (v, w)));

    const auto normal = len >= tiny ? scaled (p, 1.0f / length (p)) : p;

    for (int corner = 0; corner < 4; ++corner)
        put (mesh.normals, corner, normal);
}

std::unique_ptr<SceneMesh> createDecal (const std::array<float, 3>& direction, float size, float radius)
{
    auto mesh = std::make_unique<SceneMesh>();
    // The size refers to the globe, not to the distance: the centre dot, 0.01 from the centre with
    // size 0.2, still gets a half side of 0.1 R.
    mesh->halfWidth = SphereScene::radius * size * 0.5f;
    mesh->halfHeight = mesh->halfWidth;
    mesh->position = direction;
    mesh->radius = radius;
    mesh->vertexCount = 4;
    mesh->mode = GL_TRIANGLE_STRIP;
    updateBillboard (*mesh);
    return mesh;
}

std::unique_ptr<SceneMesh> createMarker (float dx, float dz, float red, float green, float blue, float radius)
{
    // Only the direction counts: (0.3, -0.5) also gives an arrow of full radius.
    const auto d = normalisedIfLong ({ dx, 0.0f, dz });
    const auto u = normalisedIfLong (cross (d, { 0.0f, 1.0f, 0.0f }));

    // Shaft half width, head half width and the shaft's end at 85 % of the radius.
    const auto s = (float) ((double) radius * 0.0095);
    const auto shaftEnd = scaled (d, radius - 0.15f * radius);
    const auto h = 0.08f * radius;
    const auto su = scaled (u, s);
    const auto hu = scaled (u, h);

    auto mesh = std::make_unique<SceneMesh>();
    mesh->positions.resize (27);
    put (mesh->positions, 0, su);
    put (mesh->positions, 1, scaled (su, -1.0f));
    put (mesh->positions, 2, subtract (shaftEnd, su));
    put (mesh->positions, 3, su);
    put (mesh->positions, 4, subtract (shaftEnd, su));
    put (mesh->positions, 5, add (shaftEnd, su));
    put (mesh->positions, 6, subtract (shaftEnd, hu));
    put (mesh->positions, 7, add (shaftEnd, hu));
    put (mesh->positions, 8, scaled (d, radius));

    mesh->normals.resize (27);
    // Points to +Y for every direction in the horizontal plane.
    const auto normal = cross (u, d);

    for (int vertex = 0; vertex < 9; ++vertex)
        put (mesh->normals, vertex, normal);

    mesh->colour = std::array<float, 4> { red, green, blue, 1.0f };
    mesh->vertexCount = 9;
    mesh->mode = GL_TRIANGLES;
    return mesh;
}

void copyDrawable (const SceneMesh& from, SceneMesh& into)
{
    into.textureId = from.textureId;
    into.halfWidth = from.halfWidth;
    into.halfHeight = from.halfHeight;
    into.position = from.position;
    into.radius = from.radius;
    into.positions.assign (from.positions.begin(), from.positions.end());
    into.normals.assign (from.normals.begin(), from.normals.end());
    into.texCoords.assign (from.texCoords.begin(), from.texCoords.end());
    into.colour = from.colour;
    into.vertexCount = from.vertexCount;
    into.mode = from.mode;
}

void drawMesh (const SceneMesh& mesh)
{
    // glDrawArrays would read past the end of arrays that are too short. A count of 0 is also how
    // copyFrame marks an absent marker.
    if (mesh.vertexCount <= 0 || mesh.positions.size() < (size_t) mesh.vertexCount * 3
        || mesh.normals.size() < (size_t) mesh.vertexCount * 3)
        return;

    // A mesh without a colour takes the current one, as most decals do.
    if (mesh.colour.has_value())
        glColor4fv (mesh.colour->data());

    glBindTexture (GL_TEXTURE_2D, (GLuint) mesh.textureId);
    glVertexPointer (3, GL_FLOAT, 0, mesh.positions.data());

    const bool hasTexCoords = mesh.texCoords.size() >= (size_t) mesh.vertexCount * 2;
    // Left on, the array would still point at the previous mesh's coordinates: 9 arrow vertices
    // would read from a decal's 4 pairs.
    const bool texCoordArrayWasOn = ! hasTexCoords && glIsEnabled (GL_TEXTURE_COORD_ARRAY) == GL_TRUE;

    if (hasTexCoords)
        glTexCoordPointer (2, GL_FLOAT, 0, mesh.texCoords.data());
    else
        glDisableClientState (GL_TEXTURE_COORD_ARRAY);

    glNormalPointer (GL_FLOAT, 0, mesh.normals.data());
    glDrawArrays ((GLenum) mesh.mode, 0, mesh.vertexCount);

    if (texCoordArrayWasOn)
        glEnableClientState (GL_TEXTURE_COORD_ARRAY);
}

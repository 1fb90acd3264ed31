// The sphere's geometry, built on the CPU without any GL context, against the figures of the view
// and against independent reference maths.

#include "CaseName.h"
#include "SphereScene.h"
#include "SphereTestMaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace reference;

namespace
{
// Single-precision maths on values of about 1: a few units in the last place.
constexpr double floatTolerance = 1.0e-5;
// The ring's 200 rotation steps each add a rounding error.
constexpr double accumulatedTolerance = 1.0e-4;
// Kept in double like the reference maths. Expected lengths and positions below are written as
// multiples of it, so they follow a changed globe radius.
constexpr double R = SphereScene::radius;

// Reads the three consecutive floats of one vertex, so it serves positions and normals alike, but
// not texture coordinates, which have two floats per vertex. There is no bounds check: the array
// must hold at least (vertex + 1) * 3 values. Vertex 702 reads elements 2106 to 2108 of the
// globe's 2109, which is why tests assert sizes or indices before they loop.
Vec3 vertexAt (const std::vector<float>& array, size_t vertex)
{
    return { array[vertex * 3], array[vertex * 3 + 1], array[vertex * 3 + 2] };
}

void expectNear (const Vec3& actual, const Vec3& expected, double tolerance)
{
    EXPECT_NEAR (actual[0], expected[0], tolerance);
    EXPECT_NEAR (actual[1], expected[1], tolerance);
    EXPECT_NEAR (actual[2], expected[2], tolerance);
}

// The matrix counterpart, indexed row first. Matrices held as flat column-major arrays must go
// through fromColumnMajor before they come here.
void expectNear (const Mat3& actual, const Mat3& expected, double tolerance)
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR (actual[r][c], expected[r][c], tolerance) << "at row " << r << ", column " << c;
}

// Builds a scene in the state the view shows first. The order matters: buildContent creates the
// microphone markers, and a placement has no effect while there are none. No GL context is
// involved, so the meshes carry geometry but no texture.
std::unique_ptr<SphereScene> sceneWithContent()
{
    auto scene = std::make_unique<SphereScene>();
    scene->buildContent();
    scene->placeMicMarkersOfNewContent();
    return scene;
}
} // namespace

//==============================================================================
TEST (GlobeTest, HasTheTessellationOfThirtySixSectorsAndEighteenStacks)
{
    SphereScene scene;
    // 703 is 37 columns times 19 rows. 36 sectors need 37 columns because the seam is stored
    // twice, once with texture coordinate 0 and once with 1; 18 stacks need 19 rows, and each pole
    // is a full row of coincident vertices.
    EXPECT_EQ (scene.vertices.size(), 703u * 3);
    EXPECT_EQ (scene.normals.size(), 703u * 3);
    EXPECT_EQ (scene.texCoords.size(), 703u * 2);
    // 18 stacks give two triangles per sector, except the two at the poles, which give one: 2 * 18
    // - 2 = 34. So 36 sectors * 34 triangles * 3 indices = 3672.
    EXPECT_EQ (scene.indices.size(), 3672u);
    // Eight floats per vertex: three of position, three of normal, two of texture coordinate. The
    // stride on the next line is the same eight floats counted in bytes.
    EXPECT_EQ (scene.interleaved.size(), 703u * 8);
    EXPECT_EQ (SphereScene::interleavedStride, 8 * (int) sizeof (float));

    // Poles on the Z axis: the first stack is the north pole, the last the south pole.
    expectNear (vertexAt (scene.vertices, 0), { 0, 0, R }, floatTolerance);
    // The last index is row 18, column 36: 18 * 37 + 36 = 702.
    expectNear (vertexAt (scene.vertices, 702), { 0, 0, -R }, floatTolerance);
}

TEST (GlobeTest, VerticesLieOnTheGlobeWithOutwardUnitNormals)
{
    SphereScene scene;

    for (size_t v = 0; v < 703; ++v)
    {
        const auto position = vertexAt (scene.vertices, v);
        const auto normal = vertexAt (scene.normals, v);
        // The fatal ASSERT form ends the test at the first bad vertex instead of repeating one
        // mistake up to 703 times.
        ASSERT_NEAR (length (position), R, floatTolerance) << "vertex " << v;
        ASSERT_NEAR (length (normal), 1.0, floatTolerance) << "vertex " << v;
        // The globe is centred on the origin, so the outward normal is the position divided by the
        // radius. This also rules out normals of the right length that point inward.
        expectNear (normal, position * (1.0 / R), floatTolerance);

        // The interleaved copy holds the same vertex, normal and texture coordinate.
        for (size_t c = 0; c < 3; ++c)
        {
            // Exact comparison is right here because the values are copies, not results of
            // separate calculations. Within a vertex the position starts at offset 0, the normal
            // at 3 and the texture coordinate at 6.
            ASSERT_EQ (scene.interleaved[v * 8 + c], scene.vertices[v * 3 + c]);
            ASSERT_EQ (scene.interleaved[v * 8 + 3 + c], scene.normals[v * 3 + c]);
        }

        ASSERT_EQ (scene.interleaved[v * 8 + 6], scene.texCoords[v * 2]);
        ASSERT_EQ (scene.interleaved[v * 8 + 7], scene.texCoords[v * 2 + 1]);
        // Vertices run row by row, so v % 37 is the column and v / 37, an integer division, the
        // row. Vertex 40 is column 3 of row 1 and must have the coordinates 3 / 36 and 1 / 18.
        ASSERT_NEAR (scene.texCoords[v * 2], (double) (v % 37) / 36.0, floatTolerance);
        ASSERT_NEAR (scene.texCoords[v * 2 + 1], (double) (v / 37) / 18.0, floatTolerance);
    }
}

TEST (GlobeTest, TrianglesCloseTheGlobeAllWoundTheSameWay)
{
    SphereScene scene;
    double area = 0.0;
    // Collects the distinct turning directions found, 1 or -1. One element at the end means that
    // the triangles agree, without fixing which of the two directions it has to be.
    std::set<int> windings;

    for (size_t t = 0; t < scene.indices.size(); t += 3)
    {
        // The indices are checked before they are used, since vertexAt would read past the array
        // with a larger one.
        ASSERT_LT (scene.indices[t], 703u);
        ASSERT_LT (scene.indices[t + 1], 703u);
        ASSERT_LT (scene.indices[t + 2], 703u);
        const auto a = vertexAt (scene.vertices, scene.indices[t]);
        const auto b = vertexAt (scene.vertices, scene.indices[t + 1]);
        const auto c = vertexAt (scene.vertices, scene.indices[t + 2]);
        // The cross product of two edges is perpendicular to the triangle and twice as long as its
        // area, so it serves the degeneracy check, the area sum and the winding.
        const auto normal = cross (b - a, c - a);
        // The vertices of a pole row coincide, so splitting a pole sector into two triangles like
        // the others would give one with no area. Such a triangle has no usable winding either.
        ASSERT_GT (length (normal), 1.0e-6) << "degenerate triangle " << t / 3;
        area += 0.5 * length (normal);

        // Face culling picks the near or the far half of the globe by winding: every triangle must
        // turn the same way seen from outside.
        windings.insert (dot (normal, (a + b + c) * (1.0 / 3.0)) > 0.0 ? 1 : -1);
    }

    EXPECT_EQ (windings.size(), 1u);
    // The chords of a 36 x 18 tessellation cover slightly less than the sphere.
    const double sphereArea = 4.0 * pi * R * R;
    // The two bounds catch opposite errors. A missing sector takes away a thirty-sixth, about 2.8
    // %, and falls below the lower bound; triangles laid twice over a larger part of the globe
    // push the sum above the upper one.
    EXPECT_GT (area, 0.98 * sphereArea);
    EXPECT_LT (area, sphereArea);
}

//==============================================================================
struct RingCase
{
    const char* name;
    // Need not have unit length; the test normalises its own copy for the expected values.
    float axis[3];
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the struct. The other case structs below do the same.
    friend void PrintTo (const RingCase& c, std::ostream* stream) { *stream << c.name; }
};

// The parameterised tests are registered under their instantiation prefix, as Rings/RingStripTest,
// so the plain TEST of the same name further down forms a suite of its own. The other fixtures
// below share their names with plain tests in the same way.
class RingStripTest : public testing::TestWithParam<RingCase>
{
};

TEST_P (RingStripTest, IsAClosedBandOfUnitNormalsOnTheRing)
{
    const auto& ring = GetParam();
    const float width = (float) (R * 0.035);
    const auto strip = SphereScene::buildRingStrip (ring.axis, width);
    // 200 steps need 201 pairs of vertices, since the closing pair repeats the first: 402
    // vertices. Each has a position and a normal of three floats, 2412 in total. The positions
    // come first as one block of 1206 floats, followed by the normals.
    ASSERT_EQ (strip.size(), 2412u);
    ASSERT_EQ (SphereScene::ringStripVertices, 402);

    // Separate copies let vertexAt use the same vertex number for a position and its normal. The
    // size has to be asserted first, or the iterators could run past the end.
    const std::vector<float> positions (strip.begin(), strip.begin() + 1206);
    const std::vector<float> normals (strip.begin() + 1206, strip.end());
    const auto axis = normalised (toVec (ring.axis));
    // The band extends along the ring's axis, half its width to each side of the ring's plane.
    const auto halfWidth = axis * (width * 0.5);

    for (size_t k = 0; k < 201; ++k)
    {
        // Step k owns vertices 2k and 2k + 1, the two edges of the band at the same angle. The
        // even one lies on the positive side of the axis, the odd one on the negative side.
        const auto n = vertexAt (normals, 2 * k);
        ASSERT_NEAR (length (n), 1.0, floatTolerance) << "step " << k;
        // Both edges share one normal, so the tolerance is zero.
        expectNear (vertexAt (normals, 2 * k + 1), n, 0.0);
        // The normal lies in the ring's plane and points from the centre to the ring.
        ASSERT_NEAR (dot (n, axis), 0.0, floatTolerance) << "step " << k;
        expectNear (vertexAt (positions, 2 * k), n * R + halfWidth, accumulatedTolerance);
        expectNear (vertexAt (positions, 2 * k + 1), n * R - halfWidth, accumulatedTolerance);

        if (k > 0)
        {
            // Neighbouring normals are 2 pi / 200 = pi / 100, about 0.0314, apart. Rounding can
            // lift the dot product just above 1, where acos gives NaN, hence the clamp. Near 1
            // acos is also steep: an error of 1.0e-5 in the dot product moves the angle by about
            // 3.2e-4, which explains the wider tolerance.
            ASSERT_NEAR (std::acos (std::min (1.0, dot (n, vertexAt (normals, 2 * k - 2)))), pi / 100.0, 1.0e-3);
        }
    }

    // The band closes: its last pair of vertices is its first.
    expectNear (vertexAt (positions, 400), vertexAt (positions, 0), accumulatedTolerance);
    expectNear (vertexAt (positions, 401), vertexAt (positions, 1), accumulatedTolerance);
}

// The first three axes are those of the scene's rings. The oblique one has length 3 and no zero
// component, so it fails if the axis is not normalised or if the construction only works along a
// coordinate axis.
INSTANTIATE_TEST_SUITE_P (Rings,
                          RingStripTest,
                          testing::Values (RingCase { "red", { 0, 1, 0 } },
                                           RingCase { "green", { 1, 0, 0 } },
                                           RingCase { "blue", { 0, 0, 1 } },
                                           RingCase { "oblique", { 1, 2, -2 } }),
                          caseName<RingCase>);

TEST (RingStripTest, SceneBuildsTheThreeRingsAboutYXAndZ)
{
    const auto scene = sceneWithContent();
    // The order is that of ringStrips. The two edges differ only along a ring's own axis, so a
    // strip stored in the wrong slot would give a distance of 0 in the check below.
    const Vec3 axes[3] = { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } };

    for (size_t ring = 0; ring < 3; ++ring)
    {
        ASSERT_EQ (scene->ringStrips[ring].size(), 2412u);
        const std::vector<float> positions (scene->ringStrips[ring].begin(), scene->ringStrips[ring].begin() + 1206);

        // The two edges of the band lie 0.035 R apart along the ring's axis.
        EXPECT_NEAR (dot (vertexAt (positions, 0) - vertexAt (positions, 1), axes[ring]), 0.035 * R, floatTolerance);
    }
}

//==============================================================================
struct DecalCase
{
    const char* name;
    // Picks the mesh out of a scene that does not exist yet when the cases are made; each test
    // builds its own. The returned pointer is owned by that scene and is valid only as long as it
    // lives.
    std::function<const SceneMesh*(const SphereScene&)> mesh;
    // Direction from the centre of the globe, of any length; the test normalises it.
    Vec3 direction;
    // Side length of the square as a fraction of the globe's radius.
    double size;
    // Distance of the quad's centre from the centre of the globe, in scene units rather than as a
    // fraction of R.
    double radius;
    friend void PrintTo (const DecalCase& c, std::ostream* stream) { *stream << c.name; }
};

class DecalTest : public testing::TestWithParam<DecalCase>
{
};

TEST_P (DecalTest, QuadIsCentredOnItsDirectionAtItsRadiusAndFacesOutward)
{
    const auto& decal = GetParam();
    const auto scene = sceneWithContent();
    const auto* mesh = decal.mesh (*scene);
    // Fatal, because the lines below dereference the pointer. The size checks are fatal for the
    // same reason: the corners are read without a bounds check.
    ASSERT_NE (mesh, nullptr);
    ASSERT_EQ (mesh->vertexCount, 4);
    ASSERT_EQ (mesh->mode, (int) juce::gl::GL_TRIANGLE_STRIP);
    ASSERT_EQ (mesh->positions.size(), 12u);
    ASSERT_EQ (mesh->normals.size(), 12u);
    // One pair per corner in strip order: (0, 1), (1, 1), (0, 0), (1, 0). The corner checks below
    // rely on this order too: corner 1 is one side away from corner 0, corner 2 the other, and
    // corner 3 lies opposite.
    EXPECT_EQ (mesh->texCoords, (std::vector<float> { 0, 1, 1, 1, 0, 0, 1, 0 }));
    EXPECT_EQ (mesh->textureId, 0); // no texture without a context

    const auto outward = normalised (decal.direction);
    // For letterL the direction (1, 0.1, 0.15) has length 1.016, so its quad is centred on about
    // (0.984, 0.098, 0.148) times R.
    const auto centre = outward * decal.radius;
    expectNear (toVec (mesh->position), centre, floatTolerance);

    Vec3 corners[4];

    for (size_t c = 0; c < 4; ++c)
    {
        corners[c] = vertexAt (mesh->positions, c);
        expectNear (vertexAt (mesh->normals, c), outward, floatTolerance);
    }

    expectNear ((corners[0] + corners[1] + corners[2] + corners[3]) * 0.25, centre, floatTolerance);

    // A square of side R * size, tangent to the sphere, whose first triangle turns counter-clockwise
    // seen from outside.
    const double side = R * decal.size;
    // Two equal sides at a right angle, both perpendicular to the outward direction, fix the
    // square up to a turn about that direction. The cross product then settles which face looks
    // outward, and corner 3 follows from the other three.
    EXPECT_NEAR (length (corners[1] - corners[0]), side, floatTolerance);
    EXPECT_NEAR (length (corners[2] - corners[0]), side, floatTolerance);
    EXPECT_NEAR (dot (corners[1] - corners[0], corners[2] - corners[0]), 0.0, floatTolerance);
    EXPECT_NEAR (dot (corners[1] - corners[0], outward), 0.0, floatTolerance);
    EXPECT_NEAR (dot (corners[2] - corners[0], outward), 0.0, floatTolerance);
    expectNear (normalised (cross (corners[1] - corners[0], corners[2] - corners[0])), outward, floatTolerance);
    expectNear (corners[3], corners[1] + corners[2] - corners[0], floatTolerance);
}

// The directions show the scene's axes: left is +x, up is +y and the front is -z. The centre dot
// is the exception in radius: at 0.01 it lies flat just above the centre. Microphone markers 0 and
// 2 belong to the left side, 1 and 3 to the right, and the dashed and solid marker of a side share
// their place.
INSTANTIATE_TEST_SUITE_P (
    Decals,
    DecalTest,
    testing::Values (
        DecalCase { "topMarker", [] (const SphereScene& s) { return s.topMarker.get(); }, { 0, 1, 0 }, 0.15, R },
        DecalCase { "dotLeft", [] (const SphereScene& s) { return s.axisDots[0].get(); }, { 1, 0, 0 }, 0.12, R },
        DecalCase { "dotRight", [] (const SphereScene& s) { return s.axisDots[1].get(); }, { -1, 0, 0 }, 0.12, R },
        DecalCase { "dotBottom", [] (const SphereScene& s) { return s.axisDots[2].get(); }, { 0, -1, 0 }, 0.12, R },
        DecalCase { "dotBack", [] (const SphereScene& s) { return s.axisDots[3].get(); }, { 0, 0, 1 }, 0.12, R },
        DecalCase { "dotFront", [] (const SphereScene& s) { return s.axisDots[4].get(); }, { 0, 0, -1 }, 0.12, R },
        DecalCase { "letterL", [] (const SphereScene& s) { return s.letters[0].get(); }, { 1, 0.1, 0.15 }, 0.175, R },
        DecalCase { "letterR", [] (const SphereScene& s) { return s.letters[1].get(); }, { -1, 0.1, -0.15 }, 0.175, R },
        DecalCase { "letterB", [] (const SphereScene& s) { return s.letters[2].get(); }, { -0.15, 0.1, 1 }, 0.175, R },
        DecalCase { "letterF", [] (const SphereScene& s) { return s.letters[3].get(); }, { 0.15, 0.1, -1 }, 0.175, R },
        DecalCase { "centreDot", [] (const SphereScene& s) { return s.centreDot.get(); }, { 0, 1, 0 }, 0.2, 0.01 },
        // The microphone markers of a new content sit on the front-left and front-right diagonals.
        DecalCase { "micLeftDashed",
                    [] (const SphereScene& s) { return s.micMarkers[0].get(); },
                    { std::sqrt (0.5), 0, -std::sqrt (0.5) },
                    0.35,
                    R },
        DecalCase { "micRightDashed",
                    [] (const SphereScene& s) { return s.micMarkers[1].get(); },
                    { -std::sqrt (0.5), 0, -std::sqrt (0.5) },
                    0.35,
                    R },
        DecalCase { "micLeftSolid",
                    [] (const SphereScene& s) { return s.micMarkers[2].get(); },
                    { std::sqrt (0.5), 0, -std::sqrt (0.5) },
                    0.35,
                    R },
        DecalCase { "micRightSolid",
                    [] (const SphereScene& s) { return s.micMarkers[3].get(); },
                    { -std::sqrt (0.5), 0, -std::sqrt (0.5) },
                    0.35,
                    R }),
    caseName<DecalCase>);

TEST (DecalTest, CentreDotHasTheBlueGreyOfTheListener)
{
    const auto scene = sceneWithContent();
    // The colour is optional and must be present before the next line dereferences it. The letters
    // checked below carry none of their own.
    ASSERT_TRUE (scene->centreDot->colour.has_value());
    EXPECT_EQ (*scene->centreDot->colour, (std::array<float, 4> { 0.18235f, 0.38625f, 0.47625f, 1.0f }));

    for (const auto& letter : scene->letters)
        EXPECT_FALSE (letter->colour.has_value());
}

TEST (DecalTest, MarkerOnTheVerticalAxisTakesItsTangentsFromZ)
{
    const auto scene = sceneWithContent();
    // An elevation of pi / 2 points straight up, where the azimuth of 0.3 no longer matters. A
    // tangent made by crossing the direction with the Y axis would shrink to nothing here, and
    // normalising it would give NaN or an arbitrary direction.
    scene->placeLeftMicMarker ((float) (pi / 2.0), 0.3f);
    const auto& mesh = *scene->micMarkers[0];
    expectNear (toVec (mesh.position), { 0, R, 0 }, floatTolerance);

    Vec3 corners[4];

    for (size_t c = 0; c < 4; ++c)
    {
        corners[c] = vertexAt (mesh.positions, c);
        // Reports a failed normalisation as such, before the comparisons below are flooded with
        // NaN.
        ASSERT_TRUE (std::isfinite (corners[c][0]) && std::isfinite (corners[c][1]) && std::isfinite (corners[c][2]));
        EXPECT_NEAR (corners[c][1], R, floatTolerance); // tangent to the top of the globe
    }

    EXPECT_NEAR (length (corners[1] - corners[0]), R * 0.35, floatTolerance);
    EXPECT_NEAR (length (corners[2] - corners[0]), R * 0.35, floatTolerance);
    EXPECT_NEAR (dot (corners[1] - corners[0], corners[2] - corners[0]), 0.0, floatTolerance);
}

//==============================================================================
TEST (AxisCrossTest, IsFourThinQuadsThroughTheCentre)
{
    const auto cross = createAxisCross();
    // Four quads of two separate triangles each: 4 * 6 = 24 vertices and 72 floats.
    ASSERT_EQ (cross->vertexCount, 24);
    ASSERT_EQ (cross->mode, (int) juce::gl::GL_TRIANGLES);
    ASSERT_EQ (cross->positions.size(), 72u);
    ASSERT_EQ (cross->normals.size(), 72u);
    EXPECT_TRUE (cross->texCoords.empty());
    EXPECT_FALSE (cross->colour.has_value());
    EXPECT_EQ (cross->textureId, 0);

    // Half the length of a bar; each reaches 98 % of the way to the globe on both sides of the
    // centre.
    const double a = 0.98 * R;
    // Half the width of a bar, the same fraction of R as the half width of the speaker arrows'
    // shafts.
    const double b = 0.0095 * R;
    // Per quad: the normal of its six vertices, the axis of its bar and the direction of its width.
    const Vec3 quadNormals[4] = { { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 1, 0, 0 } };
    // Quads 0 and 1 form the bar along X, quads 2 and 3 the one along Z. Each bar is two quads
    // crossed at a right angle, so it does not vanish when one of them is seen edge on.
    const Vec3 barAxes[4] = { { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 0, 1 } };

    for (size_t quad = 0; quad < 4; ++quad)
    {
        // Start values for a bounding box. A quad through the centre has a minimum of at most 0
        // and a maximum of at least 0 on each axis, so neither start value survives.
        Vec3 minimum { 1, 1, 1 };
        Vec3 maximum { -1, -1, -1 };

        for (size_t v = quad * 6; v < quad * 6 + 6; ++v)
        {
            const auto position = vertexAt (cross->positions, v);
            expectNear (vertexAt (cross->normals, v), quadNormals[quad], 0.0);
            // Each quad lies in the plane through the centre that its normal is perpendicular to.
            EXPECT_NEAR (dot (position, quadNormals[quad]), 0.0, floatTolerance);

            for (size_t c = 0; c < 3; ++c)
            {
                minimum[c] = std::min (minimum[c], position[c]);
                maximum[c] = std::max (maximum[c], position[c]);
            }
        }

        const auto extent = maximum - minimum;
        EXPECT_NEAR (dot (extent, barAxes[quad]), 2.0 * a, floatTolerance) << "quad " << quad;
        // The box is flat along the normal and 2a long along the bar, so its diagonal also depends
        // on the remaining side, the width 2b. This avoids a separate table of width directions.
        EXPECT_NEAR (length (extent), std::sqrt (4.0 * a * a + 4.0 * b * b), floatTolerance) << "quad " << quad;
        expectNear ((minimum + maximum) * 0.5, { 0, 0, 0 }, floatTolerance);
    }
}

//==============================================================================
struct ArrowLayoutCase
{
    const char* name;
    MarkerLayout layout;
    // The position in the list is the slot the arrow must occupy. The direction (dx, dz) is
    // horizontal and of any length; slots beyond the end of the list must be empty.
    std::vector<std::array<double, 5>> arrows; // dx, dz, red, green, blue
    friend void PrintTo (const ArrowLayoutCase& c, std::ostream* stream) { *stream << c.name; }
};

class SpeakerArrowTest : public testing::TestWithParam<ArrowLayoutCase>
{
};

TEST_P (SpeakerArrowTest, LayoutBuildsItsArrowsInOrder)
{
    const auto& layout = GetParam();
    SphereScene scene;
    scene.setSpeakerMarkers (1); // something to replace
    // Going from five arrows to three, or to none, must also clear the slots that the new layout
    // leaves unused. The arrows are built at once here, although the scene has no other content.
    scene.setSpeakerMarkers (layout.layout);
    EXPECT_EQ (scene.markerLayout.load(), layout.layout);

    // Walks over the scene's slots rather than the expected arrows, so that leftovers of the
    // previous layout are found.
    for (size_t slot = 0; slot < scene.speakerMarkers.size(); ++slot)
    {
        const auto* arrow = scene.speakerMarkers[slot].get();

        if (slot >= layout.arrows.size())
        {
            EXPECT_EQ (arrow, nullptr) << "slot " << slot;
            continue;
        }

        ASSERT_NE (arrow, nullptr) << "slot " << slot;
        const auto& expected = layout.arrows[slot];
        // Three triangles: two for the shaft, vertices 0 to 5, and one for the head, vertices 6 to
        // 8.
        ASSERT_EQ (arrow->vertexCount, 9);
        ASSERT_EQ (arrow->mode, (int) juce::gl::GL_TRIANGLES);
        ASSERT_EQ (arrow->positions.size(), 27u);
        EXPECT_TRUE (arrow->texCoords.empty());
        ASSERT_TRUE (arrow->colour.has_value());
        EXPECT_NEAR ((*arrow->colour)[0], expected[2], floatTolerance);
        EXPECT_NEAR ((*arrow->colour)[1], expected[3], floatTolerance);
        EXPECT_NEAR ((*arrow->colour)[2], expected[4], floatTolerance);
        EXPECT_EQ ((*arrow->colour)[3], 1.0f);

        // The direction (0.3, -0.5) has length 0.583 and becomes about (0.514, 0, -0.857).
        const auto direction = normalised ({ expected[0], 0.0, expected[1] });
        // The direction turned by a quarter in the horizontal plane. For the arrow to the front,
        // (0, 0, -1), it is (1, 0, 0), so vertex 0 lies at x = +0.0095 R and vertex 1 at -0.0095
        // R.
        const auto side = Vec3 { -direction[2], 0.0, direction[0] };

        for (size_t v = 0; v < 9; ++v)
        {
            EXPECT_EQ (arrow->positions[v * 3 + 1], 0.0f); // lying in the horizontal plane
            expectNear (vertexAt (arrow->normals, v), { 0, 1, 0 }, floatTolerance);
        }

        // The shaft starts at the centre, the head's base sits at 85 % of the radius, the tip on
        // the globe.
        expectNear (vertexAt (arrow->positions, 0), side * (0.0095 * R), floatTolerance);
        expectNear (vertexAt (arrow->positions, 1), side * (-0.0095 * R), floatTolerance);
        // The head starts on the negative side, the shaft on the positive one. Swapping either
        // pair of vertices would fail here even though the arrow would look the same.
        expectNear (vertexAt (arrow->positions, 6), direction * (0.85 * R) - side * (0.08 * R), floatTolerance);
        expectNear (vertexAt (arrow->positions, 7), direction * (0.85 * R) + side * (0.08 * R), floatTolerance);
        expectNear (vertexAt (arrow->positions, 8), direction * R, floatTolerance);
    }
}

namespace
{
// Red, green and blue of the centre dot, shared by the arrows that are not black.
constexpr double bg[3] = { 0.18235, 0.38625, 0.47625 };
} // namespace

// Layout 0 has a black front arrow and layout 1 a coloured one, so the two differ in more than
// their number of arrows. A number without a layout, such as 7, is stored as given and shows no
// arrows.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          SpeakerArrowTest,
                          testing::Values (ArrowLayoutCase { "threeArrows",
                                                             0,
                                                             { { 0, -1, 0, 0, 0 },
                                                               { 0.3, -0.5, bg[0], bg[1], bg[2] },
                                                               { -0.3, -0.5, bg[0], bg[1], bg[2] } } },
                                           ArrowLayoutCase { "fiveArrows",
                                                             1,
                                                             { { 0, -1, bg[0], bg[1], bg[2] },
                                                               { 0.3, -0.5, bg[0], bg[1], bg[2] },
                                                               { -0.3, -0.5, bg[0], bg[1], bg[2] },
                                                               { 1, 0.2, bg[0], bg[1], bg[2] },
                                                               { -1, 0.2, bg[0], bg[1], bg[2] } } },
                                           ArrowLayoutCase { "microphonesOnly", 2, {} },
                                           ArrowLayoutCase { "unknownLayout", 7, {} }),
                          caseName<ArrowLayoutCase>);

TEST (SpeakerArrowTest, LayoutSetWithoutContentIsBuiltWithTheContent)
{
    // The main content component switches the layout while the view has no context (a plain
    // stereo file was shown last): the next content must show that layout.
    SphereScene scene;
    // Layout 2 has no arrows, unlike the layout 0 a new scene starts with, so an empty slot proves
    // that buildContent uses the stored choice.
    scene.setSpeakerMarkers (2);
    scene.buildContent();
    EXPECT_EQ (scene.speakerMarkers[0], nullptr);

    // The same once more after a release: the layout set between two contents decides what the
    // second one shows.
    scene.releaseContent();
    scene.setSpeakerMarkers (1);
    scene.buildContent();

    for (size_t slot = 0; slot < 5; ++slot)
        EXPECT_NE (scene.speakerMarkers[slot], nullptr) << "slot " << slot;

    EXPECT_EQ (scene.speakerMarkers[5], nullptr);
}

//==============================================================================
struct RotationCase
{
    const char* name;
    Vec3 vector;
    Vec3 axis;
    double angle;
    friend void PrintTo (const RotationCase& c, std::ostream* stream) { *stream << c.name; }
};

class RotateAroundAxisTest : public testing::TestWithParam<RotationCase>
{
};

TEST_P (RotateAroundAxisTest, MatchesTheRotationMatrixAboutTheAxis)
{
    const auto& rotation = GetParam();
    // Not const, because the rotation is done in place. The expected value below is therefore
    // computed from the case's own vector, not from this array.
    float vector[3] = { (float) rotation.vector[0], (float) rotation.vector[1], (float) rotation.vector[2] };
    const float axis[3] = { (float) rotation.axis[0], (float) rotation.axis[1], (float) rotation.axis[2] };
    rotateAroundAxis (vector, axis, (float) rotation.angle);

    const auto expected = mapVector (rotationAbout (rotation.axis, rotation.angle), rotation.vector);
    // Rounding errors grow with the vector. The long vector has length 48.2 and is allowed about
    // 4.8e-4; vectors shorter than 1 keep the plain tolerance.
    expectNear (toVec (vector), expected, floatTolerance * std::max (1.0, length (rotation.vector)));
}

// Besides ordinary turns, the cases cover an axis that must be normalised first, a vector on the
// axis that must not move, and a full turn that must lead back to the start.
INSTANTIATE_TEST_SUITE_P (Rotations,
                          RotateAroundAxisTest,
                          testing::Values (RotationCase { "quarterTurnAboutY", { 1, 0, 0 }, { 0, 1, 0 }, pi / 2 },
                                           RotationCase { "baseYawOfFront", { 0, 0, -1 }, { 0, 1, 0 }, 3.92699075 },
                                           RotationCase { "negativeAboutX", { 0, 0.3, -2 }, { 1, 0, 0 }, -0.581194639 },
                                           RotationCase { "unnormalisedAxis", { 0.2, -0.7, 0.4 }, { 3, -1, 2 }, 1.1 },
                                           RotationCase { "vectorAlongTheAxis", { 0, 0, 2 }, { 0, 0, 5 }, 2.0 },
                                           RotationCase { "fullTurn", { 0.5, 0.5, 0.5 }, { 1, 1, 0 }, 2 * pi },
                                           RotationCase { "longVector", { 40, -25, 10 }, { 0.3, 0.3, -1 }, -2.5 }),
                          caseName<RotationCase>);

TEST (RotateAroundAxisTest, TinyAnglesAndTinyVectorsStayUnchanged)
{
    const float axis[3] = { 0, 1, 0 };
    float vector[3] = { 1, 2, 3 };
    // Turns this small, of either sign, are skipped altogether, so the comparison below can be
    // exact.
    rotateAroundAxis (vector, axis, 9.0e-6f);
    rotateAroundAxis (vector, axis, -9.0e-6f);
    EXPECT_EQ (toVec (vector), (Vec3 { 1, 2, 3 }));

    // Here the vector is tiny and the angle is not: a real turn by 1 radian would shorten x to
    // about 2.7e-6 and give z a magnitude of about 4.2e-6. Unchanged values show that the vector
    // was left alone.
    float small[3] = { 5.0e-6f, 0, 0 };
    rotateAroundAxis (small, axis, 1.0f);
    EXPECT_EQ (small[0], 5.0e-6f);
    EXPECT_EQ (small[2], 0.0f);
}

//==============================================================================
struct OrientationCase
{
    const char* name;
    // In radians: yaw turns about Y, pitch about X and roll about Z.
    double yaw, pitch, roll;
    friend void PrintTo (const OrientationCase& c, std::ostream* stream) { *stream << c.name; }
};

class OrientationTest : public testing::TestWithParam<OrientationCase>
{
};

TEST_P (OrientationTest, ModelMatrixIsBaseTimesPitchYawAndRoll)
{
    const auto& angles = GetParam();
    SphereScene scene;
    scene.setOrientation ((float) angles.yaw, (float) angles.pitch, (float) angles.roll);

    // The rightmost factor acts first: roll, then yaw, then pitch, then the fixed base view. The
    // angles enter negated. Rotations do not commute, so the cases with several angles set are the
    // ones that pin down this order.
    const auto expected =
        multiply (baseOrientation(),
                  multiply (rotationX (-angles.pitch), multiply (rotationY (-angles.yaw), rotationZ (-angles.roll))));
    expectNear (fromColumnMajor (scene.modelMatrix), expected, floatTolerance);

    // The fourth row and column stay those of the identity.
    for (int i = 0; i < 3; ++i)
    {
        // In column-major order i * 4 + 3 walks along the bottom row, and 12 + i down the
        // translation column. Both stay exactly 0, so the globe turns about the origin and never
        // shifts.
        EXPECT_EQ (scene.modelMatrix[i * 4 + 3], 0.0f);
        EXPECT_EQ (scene.modelMatrix[12 + i], 0.0f);
    }

    EXPECT_EQ (scene.modelMatrix[15], 1.0f);

    // The speaker arrows keep the base orientation.
    expectNear (fromColumnMajor (scene.speakerMatrix), baseOrientation(), floatTolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Angles,
    OrientationTest,
    testing::Values (OrientationCase { "base", 0, 0, 0 },
                     OrientationCase { "yawOnly", pi / 2, 0, 0 },
                     OrientationCase { "pitchOnly", 0, 0.17453292519943295, 0 },
                     OrientationCase { "rollOnly", 0, 0, -1.2 },
                     OrientationCase { "sliderThirtyAndTen", 0.5235987755982988, 0.17453292519943295, 0 },
                     OrientationCase { "allThree", 2.0, -0.7, 0.4 },
                     OrientationCase { "fullSliderRange", 2 * pi, pi, 2 * pi }),
    caseName<OrientationCase>);

TEST (OrientationTest, BaseShowsTheFrontUpperRightAndAwayAndTheTopUp)
{
    SphereScene scene;
    // A different orientation is set first to show that the next call replaces it. If the angles
    // added up, the view below would still be turned.
    scene.setOrientation (1.0f, 0.5f, 0.2f);
    scene.setOrientation (0.0f, 0.0f, 0.0f);
    const auto view = fromColumnMajor (scene.modelMatrix);

    // The viewer looks from -z: positive eye z is away from the viewer.
    const auto front = mapVector (view, { 0, 0, -1 });
    EXPECT_GT (front[0], 0.3);
    EXPECT_GT (front[1], 0.2);
    EXPECT_GT (front[2], 0.3);

    const auto top = mapVector (view, { 0, 1, 0 });
    // No sideways part: the vertical axis stays upright on the screen and leans only towards or
    // away from the viewer.
    EXPECT_NEAR (top[0], 0.0, floatTolerance);
    EXPECT_GT (top[1], 0.8);
}

//==============================================================================
TEST (MicMarkerTest, NewContentReadsBackTheFrontDiagonals)
{
    const auto scene = sceneWithContent();
    // The angles are derived from the markers' positions and stored in the atomics read below, so
    // this call has to come first; placing a marker is not what these tests rely on to update
    // them.
    scene->updateMicAngles();
    EXPECT_NEAR (scene->leftMicElevation.load(), 0.0, floatTolerance);
    EXPECT_NEAR (scene->leftMicAzimuth.load(), 0.785398, floatTolerance);
    EXPECT_NEAR (scene->rightMicElevation.load(), 0.0, floatTolerance);
    // 7 pi / 4 reads back in (-pi, pi].
    EXPECT_NEAR (scene->rightMicAzimuth.load(), -0.785398, floatTolerance);
}

TEST (MicMarkerTest, PlacementPutsBothMarkersOfASideOnTheGlobe)
{
    const auto scene = sceneWithContent();
    // Elevation 0 and azimuth pi / 4 give x = sin (pi / 4) R and z = -cos (pi / 4) R, halfway
    // between the front and the left.
    scene->placeLeftMicMarker (0.0f, 0.785398185f);

    for (size_t index : { 0u, 2u })
        expectNear (toVec (scene->micMarkers[index]->position), { R * 0.70710678, 0, -R * 0.70710678 }, floatTolerance);
}

struct PlacementCase
{
    const char* name;
    // In radians, for the left marker; the test derives the right marker's angles from them.
    double elevation, azimuth;
    friend void PrintTo (const PlacementCase& c, std::ostream* stream) { *stream << c.name; }
};

class MicPlacementTest : public testing::TestWithParam<PlacementCase>
{
};

TEST_P (MicPlacementTest, AnglesReadBackAfterPlacement)
{
    // An azimuth reads back in (-pi, pi].
    const auto wrapped = [] (double angle) { return angle - 2 * pi * std::ceil ((angle - pi) / (2 * pi)); };

    const auto& p = GetParam();
    const auto scene = sceneWithContent();
    scene->placeLeftMicMarker ((float) p.elevation, (float) p.azimuth);
    // The right marker gets the mirrored direction, with the opposite elevation as well. With an
    // elevation other than 0, mixing up the two sides would show in the readings.
    scene->placeRightMicMarker ((float) -p.elevation, (float) (2 * pi - p.azimuth));
    scene->updateMicAngles();

    // Azimuth 0 is the front, -z, and grows towards the left, +x; elevation lifts the point
    // towards +y. The result has length 1 and is scaled by R for the comparison.
    const Vec3 expected { std::cos (p.elevation) * std::sin (p.azimuth),
                          std::sin (p.elevation),
                          -std::cos (p.elevation) * std::cos (p.azimuth) };
    expectNear (toVec (scene->micMarkers[0]->position), expected * R, floatTolerance);
    expectNear (toVec (scene->micMarkers[2]->position), expected * R, floatTolerance);
    EXPECT_NEAR (scene->leftMicElevation.load(), p.elevation, floatTolerance);
    // The position cannot tell whole turns apart, so 4.0 comes back as 4.0 - 2 pi = -2.283. For
    // this wrapping, ceil ((4.0 - pi) / (2 pi)) is 1, while an angle of exactly pi gives 0 and
    // stays pi.
    EXPECT_NEAR (scene->leftMicAzimuth.load(), wrapped (p.azimuth), floatTolerance);
    EXPECT_NEAR (scene->rightMicElevation.load(), -p.elevation, floatTolerance);
    EXPECT_NEAR (scene->rightMicAzimuth.load(), wrapped (2 * pi - p.azimuth), floatTolerance);
}

// The steep case stops at 1.5, short of pi / 2: the horizontal part is still cos (1.5) = 0.07 of
// the radius, enough to read the azimuth back. Straight up there would be none left.
INSTANTIATE_TEST_SUITE_P (Directions,
                          MicPlacementTest,
                          testing::Values (PlacementCase { "frontLeft", 0, pi / 4 },
                                           PlacementCase { "raisedLeft", 0.5, 1.2 },
                                           PlacementCase { "loweredBehindLeft", -0.9, 2.5 },
                                           PlacementCase { "pastTheBackWraps", 0.2, 4.0 },
                                           PlacementCase { "almostStraightUp", 1.5, 0.3 },
                                           PlacementCase { "sliderAtThreeHundred", 0, 5.235987755982989 }),
                          caseName<PlacementCase>);

TEST (MicMarkerTest, PlacementBeforeAnyContentDoesNothing)
{
    SphereScene scene;
    // There is no marker to move yet, and the angles are not remembered for later: the content
    // built next starts from its own placement.
    scene.placeLeftMicMarker (0.4f, 1.0f);
    scene.buildContent();
    scene.placeMicMarkersOfNewContent();
    scene.updateMicAngles();
    EXPECT_NEAR (scene.leftMicAzimuth.load(), 0.785398, floatTolerance);
    EXPECT_NEAR (scene.leftMicElevation.load(), 0.0, floatTolerance);
}

TEST (MicMarkerTest, EveryNewContentPutsTheMarkersOnTheFrontDiagonals)
{
    // The view is hidden (its context closes) and shown again: whatever the markers showed before
    // and whatever was placed while there was no content, the new content starts at the diagonals.
    const auto scene = sceneWithContent();
    // Both sides are moved away from the diagonals first, so that reading the diagonals back at
    // the end means something.
    scene->placeRightMicMarker (-0.3f, 5.0f);
    scene->placeLeftMicMarker (0.2f, 2.0f);
    scene->releaseContent();
    EXPECT_FALSE (scene->created.load());
    EXPECT_EQ (scene->micMarkers[0], nullptr);

    // Made between two contents, this placement must leave no trace in the second one.
    scene->placeLeftMicMarker (0.4f, 1.0f);
    scene->buildContent();
    scene->placeMicMarkersOfNewContent();
    scene->updateMicAngles();
    EXPECT_NEAR (scene->leftMicElevation.load(), 0.0, floatTolerance);
    EXPECT_NEAR (scene->leftMicAzimuth.load(), 0.785398, floatTolerance);
    EXPECT_NEAR (scene->rightMicElevation.load(), 0.0, floatTolerance);
    EXPECT_NEAR (scene->rightMicAzimuth.load(), -0.785398, floatTolerance);
}

TEST (SceneContentTest, ReleaseFreesEverythingAndABuildMakesItAgain)
{
    const auto scene = sceneWithContent();
    // Raised by hand so that the check after the release shows that the release lowers it.
    scene->created.store (true);
    scene->releaseContent();
    EXPECT_FALSE (scene->created.load());
    EXPECT_EQ (scene->topMarker, nullptr);
    EXPECT_EQ (scene->axisCross, nullptr);
    EXPECT_EQ (scene->centreDot, nullptr);

    for (const auto& strip : scene->ringStrips)
        EXPECT_TRUE (strip.empty());

    for (const auto& arrow : scene->speakerMarkers)
        EXPECT_EQ (arrow, nullptr);

    // What the message thread set meanwhile stays: the layout and the orientation.
    EXPECT_EQ (scene->markerLayout.load(), 0);
    // Layout 0 has three arrows, so after the rebuild slot 2 is the last one filled and slot 3
    // stays empty.
    scene->buildContent();
    EXPECT_NE (scene->letters[3], nullptr);
    EXPECT_NE (scene->speakerMarkers[2], nullptr);
    EXPECT_EQ (scene->speakerMarkers[3], nullptr);
}

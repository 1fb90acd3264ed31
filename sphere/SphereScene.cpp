/*
 * Holds what the sphere view shows and lets the message thread change it while frames are drawn.
 * The constructor computes the globe and decodes the pictures once; for every new GL context
 * buildContent, loadTextures and placeMicMarkersOfNewContent make the meshes, in that order, and
 * releaseContent drops them again. Changes are made under the lock and raise the revision, which
 * tells the renderer that a still picture is out of date. copyFrame then hands each frame a
 * consistent copy of the matrix, the arrows and the microphone markers.
 */
#include "SphereScene.h"

#include "BinaryData.h"

#include <cmath>

using namespace juce::gl;

namespace
{
constexpr float tiny = 1.0e-5f;

// The globe's angle constants, from pi as the float 3.1415925.
constexpr float pi = 3.1415925f;
constexpr float twoPi = 6.283185f;
constexpr float halfPi = 1.5707963f;

// Base orientation: 225 degrees about Y, then -33.3 degrees about X.
constexpr float baseYaw = 3.92699075f;
constexpr float basePitch = -0.581194639f;

constexpr float ringWidthFactor = 0.035f; // of the radius
constexpr float ringStep = 0.0314159282f; // pi / 100: 200 steps close the band
// One pair of edge vertices per step; the last pair falls on the first again, 200 * 1.8 = 360
// degrees on.
constexpr int ringSteps = 201;
// Indexed like ringAxes: red is the horizontal ring about Y, green the one about X, blue the one
// about Z.
constexpr float ringColours[3][4] = { { 0.5f, 0.0f, 0.0f, 1.0f },
                                      { 0.0f, 0.5f, 0.0f, 1.0f },
                                      { 0.0f, 0.0f, 0.5f, 1.0f } };
constexpr float ringAxes[3][3] = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } };

// Sizes are full sides as fractions of the globe's radius R: 0.15 makes a decal with a half side
// of 0.075 R.
constexpr float targetSize = 0.15f;
constexpr float dotSize = 0.12f;
constexpr float letterSize = 0.175f;
constexpr float micMarkerSize = 0.35f;
constexpr float centreDotSize = 0.2f;
// A distance, not a fraction. It must stay above zero, because updateBillboard derives the dot's
// tangents from its position.
constexpr float centreDotRadius = 0.01f;
constexpr float blueGrey[3] = { 0.18235f, 0.38625f, 0.47625f };

// Where the microphone markers of every new content go: the front-left and front-right diagonals
// (azimuths pi/4 and 7 pi/4).
constexpr float firstLeftAzimuth = 0.785398185f;
constexpr float firstRightAzimuth = 5.497787f;

// A direction in the horizontal plane, of any length because createMarker normalises it, and an
// RGB colour.
struct Arrow
{
    float dx, dz;
    float red, green, blue;
};

constexpr Arrow threeArrows[] = {
    { 0.0f, -1.0f, 0.0f, 0.0f, 0.0f },
    { 0.3f, -0.5f, blueGrey[0], blueGrey[1], blueGrey[2] },
    { -0.3f, -0.5f, blueGrey[0], blueGrey[1], blueGrey[2] },
};

constexpr Arrow fiveArrows[] = {
    { 0.0f, -1.0f, blueGrey[0], blueGrey[1], blueGrey[2] },  { 0.3f, -0.5f, blueGrey[0], blueGrey[1], blueGrey[2] },
    { -0.3f, -0.5f, blueGrey[0], blueGrey[1], blueGrey[2] }, { 1.0f, 0.2f, blueGrey[0], blueGrey[1], blueGrey[2] },
    { -1.0f, 0.2f, blueGrey[0], blueGrey[1], blueGrey[2] },
};

// JUCE's cache returns the already decoded image when the same data is asked for again; data it
// cannot decode gives an invalid image, which loadPicture skips.
juce::Image readPicture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Needs the GL context current. Without a valid picture textureId stays 0 and the decal is drawn
// as a plain square.
void loadPicture (SceneMesh* mesh, const juce::Image& picture)
{
    if (mesh == nullptr || ! picture.isValid())
        return;

    mesh->texture.loadImage (picture);
    // Read after loading, since it is loading that creates the GL name.
    mesh->textureId = (int) mesh->texture.getTextureID();
}
} // namespace

// The matrix is column-major, as glLoadMatrixf expects: every fifth element from 0 is the
// diagonal, and the last column, the translation, stays (0, 0, 0, 1).
void makeBaseOrientation (float matrix[16])
{
    const float yAxis[3] = { 0.0f, 1.0f, 0.0f };
    const float xAxis[3] = { 1.0f, 0.0f, 0.0f };

    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;

    // Each column is the image of one globe axis, turned about the fixed Y axis and then the fixed
    // X axis; the other order gives another orientation. Column 0 goes from (1, 0, 0) to (-0.707,
    // 0, 0.707) and ends near (-0.707, 0.388, 0.591).
    for (int column = 0; column < 3; ++column)
    {
        rotateAroundAxis (matrix + column * 4, yAxis, baseYaw);
        rotateAroundAxis (matrix + column * 4, xAxis, basePitch);
    }
}

// Bars along X and Z only, none along Y. Each bar is two quads crossing at right angles, so that
// one still shows when the other is seen edge-on. The mesh has no colour of its own and takes the
// current one.
std::unique_ptr<SceneMesh> createAxisCross()
{
    constexpr float a = 0.98f * SphereScene::radius; // half length
    constexpr float b = 0.0095f * SphereScene::radius; // half width

    // Four quads of two triangles, each with the normal of its six vertices.
    const float quads[4][6][3] = {
        { { -a, 0, b }, { a, 0, b }, { a, 0, -b }, { -a, 0, b }, { a, 0, -b }, { -a, 0, -b } },
        { { -a, b, 0 }, { a, b, 0 }, { a, -b, 0 }, { -a, b, 0 }, { a, -b, 0 }, { -a, -b, 0 } },
        { { b, 0, -a }, { b, 0, a }, { -b, 0, a }, { b, 0, -a }, { -b, 0, a }, { -b, 0, -a } },
        { { 0, b, -a }, { 0, b, a }, { 0, -b, a }, { 0, b, -a }, { 0, -b, a }, { 0, -b, -a } },
    };
    const float quadNormals[4][3] = { { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 1, 0, 0 } };

    auto mesh = std::make_unique<SceneMesh>();

    for (int quad = 0; quad < 4; ++quad)
    {
        for (const auto& vertex : quads[quad])
        {
            mesh->positions.insert (mesh->positions.end(), vertex, vertex + 3);
            mesh->normals.insert (mesh->normals.end(), quadNormals[quad], quadNormals[quad] + 3);
        }
    }

    // 4 quads of 6 vertices; must match the loops above, as drawMesh draws exactly this many.
    mesh->vertexCount = 24;
    mesh->mode = GL_TRIANGLES;
    return mesh;
}

SphereScene::SphereScene()
{
    makeBaseOrientation (modelMatrix);
    // Copied before any setOrientation, so the arrows and the centre dot keep the base orientation
    // while the globe turns.
    std::copy (std::begin (modelMatrix), std::end (modelMatrix), speakerMatrix);

    // The globe: a UV sphere with its poles on the Z axis.
    const float sectorStep = twoPi / (float) sectorCount;
    const float stackStep = pi / (float) stackCount;
    // One extra row and column: the last column repeats the positions of the first, so that the
    // texture coordinate can run from 0 to 1 without jumping back at the seam.
    const size_t vertexCount = (size_t) (stackCount + 1) * (size_t) (sectorCount + 1);
    vertices.reserve (vertexCount * 3);
    normals.reserve (vertexCount * 3);
    texCoords.reserve (vertexCount * 2);

    for (int i = 0; i <= stackCount; ++i)
    {
        // Runs from +pi / 2, the pole at +Z, down to -pi / 2, the pole at -Z.
        const float stackAngle = halfPi - (float) i * stackStep;
        const float xy = radius * std::cos (stackAngle);
        const float z = radius * std::sin (stackAngle);

        for (int j = 0; j <= sectorCount; ++j)
        {
            const float sectorAngle = (float) j * sectorStep;
            const float x = xy * std::cos (sectorAngle);
            const float y = xy * std::sin (sectorAngle);
            vertices.insert (vertices.end(), { x, y, z });
            normals.insert (normals.end(), { x * (1.0f / radius), y * (1.0f / radius), z * (1.0f / radius) });
            texCoords.insert (texCoords.end(), { (float) j / (float) sectorCount, (float) i / (float) stackCount });
        }
    }

    for (int i = 0; i < stackCount; ++i)
    {
        // k1 walks along a row of vertices and k2 along the row below. With 4 sectors a row has 5
        // vertices, so the first quad of stack 1 gives (5, 10, 6) and (6, 10, 11), both
        // counterclockwise seen from outside.
        auto k1 = (unsigned int) (i * (sectorCount + 1));
        auto k2 = k1 + (unsigned int) (sectorCount + 1);

        for (int j = 0; j < sectorCount; ++j, ++k1, ++k2)
        {
            // At a pole a whole row of vertices shares one point, so the first stack's upper
            // triangles and the last stack's lower ones would have no area.
            if (i != 0)
                indices.insert (indices.end(), { k1, k2, k1 + 1 });

            if (i != stackCount - 1)
                indices.insert (indices.end(), { k1 + 1, k2, k2 + 1 });
        }
    }

    // 8 floats per vertex: position at 0, normal at 3, texture coordinates at 6. drawFrame uses
    // these same offsets and reads the array without the lock, so it must not change after
    // construction.
    interleaved.reserve (vertexCount * 8);

    for (size_t v = 0; v < vertexCount; ++v)
    {
        interleaved.insert (interleaved.end(), vertices.begin() + (long) v * 3, vertices.begin() + (long) v * 3 + 3);
        interleaved.insert (interleaved.end(), normals.begin() + (long) v * 3, normals.begin() + (long) v * 3 + 3);
        interleaved.insert (interleaved.end(), texCoords.begin() + (long) v * 2, texCoords.begin() + (long) v * 2 + 2);
    }

    pictures[letterLPicture] = readPicture (BinaryData::letterL_png, BinaryData::letterL_pngSize);
    pictures[letterRPicture] = readPicture (BinaryData::letterR_png, BinaryData::letterR_pngSize);
    pictures[letterBPicture] = readPicture (BinaryData::letterB_png, BinaryData::letterB_pngSize);
    pictures[letterFPicture] = readPicture (BinaryData::letterF_png, BinaryData::letterF_pngSize);
    pictures[targetPicture] = readPicture (BinaryData::target_png, BinaryData::target_pngSize);
    pictures[discPicture] = readPicture (BinaryData::disc_png, BinaryData::disc_pngSize);
    pictures[micLeftDashedPicture] = readPicture (BinaryData::micLeftDashed_png, BinaryData::micLeftDashed_pngSize);
    pictures[micRightDashedPicture] = readPicture (BinaryData::micRightDashed_png, BinaryData::micRightDashed_pngSize);
    pictures[micLeftSolidPicture] = readPicture (BinaryData::micLeftSolid_png, BinaryData::micLeftSolid_pngSize);
    pictures[micRightSolidPicture] = readPicture (BinaryData::micRightSolid_png, BinaryData::micRightSolid_pngSize);
}

SphereScene::~SphereScene() = default;

// Makes a flat band standing on the sphere around a non-zero axis, as a triangle strip:
// ringStripFloats floats, positions in the first half and normals in the second.
std::vector<float> SphereScene::buildRingStrip (const float axis[3], float width)
{
    const float axisLength = std::sqrt (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    float d[3] = { axis[0], axis[1], axis[2] };

    if (axisLength >= tiny)
        for (auto& c : d)
            c *= width * 0.5f / axisLength;

    // A vector perpendicular to the axis: axis x (axis + (0, 1, 2)).
    const float other[3] = { axis[0], axis[1] + 1.0f, axis[2] + 2.0f };
    // Comes out zero only for an axis along (0, 1, 2), which no ring uses. For the Y axis it is
    // (2, 0, 0), scaled below to (radius, 0, 0).
    float p[3] = { axis[1] * other[2] - axis[2] * other[1],
                   axis[2] * other[0] - axis[0] * other[2],
                   axis[0] * other[1] - axis[1] * other[0] };
    const float pLength = std::sqrt (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);

    if (pLength >= tiny)
        for (auto& c : p)
            c *= radius / pLength;

    // Each half must hold 201 pairs of 6 floats, 1206 in all.
    std::vector<float> strip ((size_t) ringStripFloats);
    float* const positions = strip.data();
    float* const stripNormals = strip.data() + ringStripFloats / 2;

    for (int k = 0; k < ringSteps; ++k)
    {
        const float len = std::sqrt (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);

        for (int c = 0; c < 3; ++c)
        {
            // The two edges lie half a width to either side along the axis. With a width of 0.035
            // R they are about 1.00015 R from the centre, just outside the globe.
            positions[6 * k + c] = p[c] + d[c];
            positions[6 * k + 3 + c] = p[c] - d[c];
            stripNormals[6 * k + c] = len >= tiny ? p[c] / len : p[c];
            stripNormals[6 * k + 3 + c] = stripNormals[6 * k + c];
        }

        // Turned after storing, so pair 0 is the starting point.
        rotateAroundAxis (p, axis, ringStep);
    }

    return strip;
}

// Called twice per frame, with opposite culling, to draw the far and then the near halves.
void SphereScene::drawRings() const
{
    glDisable (GL_TEXTURE_2D);
    glEnableClientState (GL_VERTEX_ARRAY);
    glEnableClientState (GL_NORMAL_ARRAY);
    glDisableClientState (GL_TEXTURE_COORD_ARRAY);

    for (size_t ring = 0; ring < ringStrips.size(); ++ring)
    {
        // The strips are empty before buildContent and after releaseContent.
        if (ringStrips[ring].size() != (size_t) ringStripFloats)
            continue;

        glColor4fv (ringColours[ring]);
        glVertexPointer (3, GL_FLOAT, 0, ringStrips[ring].data());
        glNormalPointer (GL_FLOAT, 0, ringStrips[ring].data() + ringStripFloats / 2);
        glDrawArrays (GL_TRIANGLE_STRIP, 0, ringStripVertices);
    }

    // Callers find the arrays off, texturing on and the colour white, and must set again whatever
    // they need otherwise.
    glDisableClientState (GL_VERTEX_ARRAY);
    glDisableClientState (GL_NORMAL_ARRAY);
    glEnable (GL_TEXTURE_2D);
    glEnable (GL_LIGHTING);
    glColor4f (1.0f, 1.0f, 1.0f, 1.0f);
}

// Layout 0 gives three arrows, 1 gives five and any other value none; drawFrame shows the
// microphones for 2. No GL call is made, so the message thread may call it.
void SphereScene::setSpeakerMarkers (MarkerLayout layout)
{
    const juce::ScopedLock sl (lock);
    // Ends the renderer's wait on a still scene, which compares this number with the last frame's.
    ++revision;
    // Remembered so that buildContent can make the same arrows for the next context.
    markerLayout.store (layout);

    for (auto& arrow : speakerMarkers)
        arrow.reset();

    const auto build = [this] (const auto& arrows)
    {
        // Slots fill from 0 without gaps, because copyFrame stops at the first empty one.
        size_t slot = 0;

        for (const auto& arrow : arrows)
            speakerMarkers[slot++] = createMarker (arrow.dx, arrow.dz, arrow.red, arrow.green, arrow.blue, radius);
    };

    if (layout == 0)
        build (threeArrows);
    else if (layout == 1)
        build (fiveArrows);
}

// Side 0 is left and 1 right. The dashed marker is at index side and the solid one at side + 2;
// both move together, so changing the selection only swaps the picture.
void SphereScene::placeMicMarkers (int side, float elevation, float azimuth)
{
    const juce::ScopedLock sl (lock);
    ++revision;

    if (micMarkers[(size_t) side] == nullptr)
        return;

    const float xAxis[3] = { 1.0f, 0.0f, 0.0f };
    const float yAxis[3] = { 0.0f, 1.0f, 0.0f };

    for (auto index : { side, side + 2 })
    {
        if (auto* marker = micMarkers[(size_t) index].get())
        {
            marker->position = { 0.0f, 0.0f, -1.0f };
            // Elevation first, while the marker is still straight ahead at -Z: a positive one
            // raises it towards +Y. The negated azimuth then turns it towards +X, so elevation 0
            // and azimuth pi / 4 give (0.707, 0, -0.707).
            rotateAroundAxis (marker->position.data(), xAxis, elevation);
            rotateAroundAxis (marker->position.data(), yAxis, -azimuth);
            updateBillboard (*marker);
        }
    }
}

void SphereScene::placeLeftMicMarker (float elevation, float azimuth)
{
    placeMicMarkers (0, elevation, azimuth);
}

void SphereScene::placeRightMicMarker (float elevation, float azimuth)
{
    placeMicMarkers (1, elevation, azimuth);
}

void SphereScene::setOrientation (float yaw, float pitch, float roll)
{
    const juce::ScopedLock sl (lock);
    ++revision;
    // Starting from the base each time makes the angles absolute: repeated calls do not add up.
    makeBaseOrientation (modelMatrix);

    float* const c0 = modelMatrix;
    float* const c1 = modelMatrix + 4;
    float* const c2 = modelMatrix + 8;

    // Each step turns two columns, both from their values before the step.
    const auto turn = [] (float* a, float* b, float cosA, float sinA, float cosB, float sinB)
    {
        for (int row = 0; row < 4; ++row)
        {
            const float oldA = a[row];
            const float oldB = b[row];
            a[row] = cosA * oldA + sinA * oldB;
            b[row] = sinB * oldA + cosB * oldB;
        }
    };

    // Combining columns turns about the globe's own axes, X, then Y, then Z, so the order of the
    // three steps matters. With yaw = pi / 2 alone, column 0 becomes the old column 2 and column 2
    // the negated old column 0.
    turn (c1, c2, std::cos (pitch), -std::sin (pitch), std::cos (pitch), std::sin (pitch));
    turn (c0, c2, std::cos (yaw), std::sin (yaw), std::cos (yaw), -std::sin (yaw));
    turn (c0, c1, std::cos (roll), -std::sin (roll), std::cos (roll), std::sin (roll));
}

// Makes no GL call; loadTextures adds the pictures afterwards. The lock is re-entrant, so
// setSpeakerMarkers can take it again below.
void SphereScene::buildContent()
{
    const juce::ScopedLock sl (lock);
    ++revision;

    for (size_t ring = 0; ring < ringStrips.size(); ++ring)
        ringStrips[ring] = buildRingStrip (ringAxes[ring], radius * ringWidthFactor);

    topMarker = createDecal ({ 0.0f, 1.0f, 0.0f }, targetSize, radius);

    // Every axis end except +Y, which carries the target.
    const std::array<float, 3> dotDirections[] = { { 1.0f, 0.0f, 0.0f },
                                                   { -1.0f, 0.0f, 0.0f },
                                                   { 0.0f, -1.0f, 0.0f },
                                                   { 0.0f, 0.0f, 1.0f },
                                                   { 0.0f, 0.0f, -1.0f } };

    for (size_t dot = 0; dot < axisDots.size(); ++dot)
        axisDots[dot] = createDecal (dotDirections[dot], dotSize, radius);

    // In the order left, right, back, front. The small offsets move each letter about 10 degrees
    // off its axis, clear of the dot there; updateBillboard brings the directions to the globe's
    // radius.
    const std::array<float, 3> letterDirections[] = { { 1.0f, 0.1f, 0.15f },
                                                      { -1.0f, 0.1f, -0.15f },
                                                      { -0.15f, 0.1f, 1.0f },
                                                      { 0.15f, 0.1f, -1.0f } };

    for (size_t letter = 0; letter < letters.size(); ++letter)
        letters[letter] = createDecal (letterDirections[letter], letterSize, radius);

    axisCross = createAxisCross();
    // Brings back the layout chosen last, even if that was while no content existed.
    setSpeakerMarkers (markerLayout.load());

    for (auto& marker : micMarkers)
        marker = createDecal ({ 0.0f, 0.0f, -1.0f }, micMarkerSize, radius);

    // Facing +Y, the dot lies flat, parallel to the arrows and just above them.
    centreDot = createDecal ({ 0.0f, 1.0f, 0.0f }, centreDotSize, centreDotRadius);
    centreDot->colour = std::array<float, 4> { blueGrey[0], blueGrey[1], blueGrey[2], 1.0f };
}

// Needs the GL context current and the meshes from buildContent.
void SphereScene::loadTextures()
{
    const juce::ScopedLock sl (lock);
    loadPicture (topMarker.get(), pictures[targetPicture]);

    for (auto& dot : axisDots)
        loadPicture (dot.get(), pictures[discPicture]);

    // The four letter pictures must be numbered consecutively, in the order of letterDirections.
    for (size_t letter = 0; letter < letters.size(); ++letter)
        loadPicture (letters[letter].get(), pictures[letterLPicture + letter]);

    // Likewise consecutive: left and right dashed, then left and right solid, as placeMicMarkers
    // and copyFrame's users index them.
    for (size_t marker = 0; marker < micMarkers.size(); ++marker)
        loadPicture (micMarkers[marker].get(), pictures[micLeftDashedPicture + marker]);

    loadPicture (centreDot.get(), pictures[discPicture]);
}

void SphereScene::placeMicMarkersOfNewContent()
{
    const juce::ScopedLock sl (lock);
    placeRightMicMarker (0.0f, firstRightAzimuth);
    placeLeftMicMarker (0.0f, firstLeftAzimuth);
}

// Runs with the context current, so that the textures can delete their GL names. The globe, the
// pictures, the orientation and the layout stay for the next context.
void SphereScene::releaseContent()
{
    const juce::ScopedLock sl (lock);
    ++revision;
    // Cleared under the lock, so copyFrame either finishes before the meshes go or returns false.
    created.store (false);

    for (auto& letter : letters)
        letter.reset();

    topMarker.reset();

    for (auto& dot : axisDots)
        dot.reset();

    for (auto& marker : micMarkers)
        marker.reset();

    for (auto& arrow : speakerMarkers)
        arrow.reset();

    axisCross.reset();
    centreDot.reset();

    for (auto& strip : ringStrips)
        strip = {};
}

// Undoes placeMicMarkers: reads the angles back from the dashed markers, which share their place
// with the solid ones, and publishes them as atomics.
void SphereScene::updateMicAngles()
{
    const juce::ScopedLock sl (lock);
    const int selected = selectedMic.load();

    const auto readBack = [] (const SceneMesh& marker, std::atomic<float>& elevation, std::atomic<float>& azimuth)
    {
        const auto& p = marker.position;
        elevation.store (std::atan2 (p[1], std::sqrt (p[0] * p[0] + p[2] * p[2])));
        // atan2 gives -pi to pi, so a marker placed at 7 pi / 4 reads back as about -pi / 4.
        azimuth.store (std::atan2 (p[0], -p[2]));
    };

    if (micMarkers[selected == 0 ? 2 : 0] != nullptr && micMarkers[0] != nullptr)
        readBack (*micMarkers[0], leftMicElevation, leftMicAzimuth);

    if (micMarkers[selected == 1 ? 3 : 1] != nullptr && micMarkers[1] != nullptr)
        readBack (*micMarkers[1], rightMicElevation, rightMicAzimuth);
}

// Called for each frame with the same target, whose vectors keep their storage. Returns false,
// with the target untouched, while there is no content.
bool SphereScene::copyFrame (FrameCopy& into)
{
    const juce::ScopedLock sl (lock);

    if (! created.load())
        return false;

    updateMicAngles();
    std::copy (std::begin (modelMatrix), std::end (modelMatrix), into.modelMatrix);
    into.layout = markerLayout.load();
    into.selectedMic = selectedMic.load();

    for (size_t i = 0; i < micMarkers.size(); ++i)
    {
        // An absent marker keeps its old arrays in the copy; the count of 0 makes drawMesh skip
        // it.
        if (micMarkers[i] != nullptr)
            copyDrawable (*micMarkers[i], into.micMarkers[i]);
        else
            into.micMarkers[i].vertexCount = 0;
    }

    // Arrows left over from a larger layout stay in the copy, but drawFrame stops at this count.
    into.speakerMarkerCount = 0;

    for (const auto& arrow : speakerMarkers)
    {
        if (arrow == nullptr)
            break;

        copyDrawable (*arrow, into.speakerMarkers[(size_t) into.speakerMarkerCount++]);
    }

    return true;
}

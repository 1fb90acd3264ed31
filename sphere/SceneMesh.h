#pragma once

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

/** One drawable of the sphere view: a textured decal, a speaker arrow or the axis cross.

    Its vertex data lives on the CPU and is drawn from client-side arrays every frame; only a
    decal's picture lives on the GPU, in `texture`. A mesh owns its arrays and its texture: when it
    is destroyed, JUCE's texture deletes the GL name only if its own context is current on the
    destroying thread, and otherwise drops it (the context frees it when it goes).

    Built on any thread; drawn on the GL thread. The scene guards every mesh with its lock. */
struct SceneMesh
{
    SceneMesh() = default;
    SceneMesh (const SceneMesh&) = delete;
    SceneMesh& operator= (const SceneMesh&) = delete;

    juce::OpenGLTexture texture; // the decal's picture; empty for untextured meshes
    int textureId = 0; // texture's GL name, taken after loading; 0 for untextured meshes
    float halfWidth = 0.0f; // half size of a decal along its second tangent
    float halfHeight = 0.0f; // half size of a decal along its first tangent
    std::array<float, 3> position {}; // a decal's direction; updateBillboard puts it on its sphere
    float radius = 0.0f; // a decal's distance from the centre

    std::vector<float> positions; // 3 per vertex
    std::vector<float> normals; // 3 per vertex
    std::vector<float> texCoords; // 2 per vertex, or empty
    std::optional<std::array<float, 4>> colour; // RGBA applied before drawing, or none

    int vertexCount = 0;
    int mode = juce::gl::GL_TRIANGLES; // GL_TRIANGLES or GL_TRIANGLE_STRIP
};

/** Makes `into` draw as `from` does: its geometry, colour and texture name (not the texture, which
    stays `from`'s). Allocates only when `into` holds fewer vertices than it ever did. */
void copyDrawable (const SceneMesh& from, SceneMesh& into);

/** Rotates the vector in place about the axis by the angle in radians (right-handed). A vector or
    an angle closer to zero than 1e-5 is left as it is; the axis must not be zero. */
void rotateAroundAxis (float vector[3], const float axis[3], float angle);

/** Places a decal on its sphere (its position rescaled to its radius) and rebuilds its quad, tangent
    to the sphere and facing outward, as a four-vertex strip with texture coordinates. */
void updateBillboard (SceneMesh& mesh);

/** A square decal of the given size (as a fraction of the globe's radius R: its half side is
    R * size / 2) towards the direction, at the given distance from the centre; no texture yet. */
std::unique_ptr<SceneMesh> createDecal (const std::array<float, 3>& direction, float size, float radius);

/** One speaker arrow lying in the horizontal plane, from the centre towards (dx, 0, dz), reaching
    the given radius, in the given colour. */
std::unique_ptr<SceneMesh> createMarker (float dx, float dz, float red, float green, float blue, float radius);

/** Draws one mesh from its client-side arrays, binding its texture name (0 for none). The vertex
    and normal arrays must be enabled; the texture-coordinate array is switched off for a mesh
    without texture coordinates and switched back afterwards. The mesh's colour, if it has one,
    stays current. [GL thread] */
void drawMesh (const SceneMesh& mesh);

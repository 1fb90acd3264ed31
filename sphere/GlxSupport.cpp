// GLX itself, kept in a file of its own: <GL/glx.h> brings the system's GL declarations, which must
// not meet JUCE's own (juce::gl) in one translation unit.
#include "GlxSupport.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

namespace
{
bool serverOffersAUsableVisual()
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int errorBase = 0;
    int eventBase = 0;
    bool usable = false;

    if (glXQueryExtension (display, &errorBase, &eventBase) == True)
    {
        // The attributes JUCE asks for with its default pixel format.
        const int attributes[] = { GLX_RENDER_TYPE,
                                   GLX_RGBA_BIT,
                                   GLX_DOUBLEBUFFER,
                                   True,
                                   GLX_RED_SIZE,
                                   8,
                                   GLX_GREEN_SIZE,
                                   8,
                                   GLX_BLUE_SIZE,
                                   8,
                                   GLX_ALPHA_SIZE,
                                   8,
                                   GLX_DEPTH_SIZE,
                                   16,
                                   None };
        int count = 0;

        if (GLXFBConfig* configs = glXChooseFBConfig (display, DefaultScreen (display), attributes, &count))
        {
            usable = count > 0;
            XFree (configs);
        }
    }

    XCloseDisplay (display);
    return usable;
}
} // namespace

bool openGLContextCanBeCreated()
{
    static const bool canBeCreated = serverOffersAUsableVisual();
    return canBeCreated;
}

void requestSwapIntervalOfOne()
{
    Display* display = glXGetCurrentDisplay();

    if (display == nullptr)
        return;

    // GLX hands out an entry point for any name: ask for the extension first.
    const char* extensions = glXQueryExtensionsString (display, DefaultScreen (display));

    if (extensions == nullptr || std::strstr (extensions, "GLX_SGI_swap_control") == nullptr)
        return;

    using SwapInterval = int (*) (int);

    if (auto swapInterval = (SwapInterval) glXGetProcAddressARB ((const GLubyte*) "glXSwapIntervalSGI"))
        swapInterval (1);
}

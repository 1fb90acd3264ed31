#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <optional>

/** The start-up check for a newer release: fetches the version file once, on its own thread
    "AsyncURL", and when the version in it is greater than the program's own, shows an information
    box on the message thread. It says nothing on any failure.

    The version file's address is built in (CMake cache variable SONARIUM_VERSION_URL); the
    environment variable SONARIUM_VERSION_URL replaces it when it holds an http, https or local file
    address.

    Threads: getInstance, startCheck and shutdownInstance run on the message thread; run() is the
    check's own thread. The pure helpers below may be called from any thread. */
class VersionChecker : public juce::Thread
{
public:
    /** The one instance, created on first use. [message thread] */
    static VersionChecker& getInstance();

    /** Stops a check that is still running and releases the instance. A transfer in progress is
        interrupted at once, so this returns promptly even while the server never answers; a check
        stopped this way shows nothing. Safe when there is no instance or it was never started.
        [message thread] */
    static void shutdownInstance();

    /** Starts one check unless one is running. [message thread] */
    void startCheck();

    /** Stops the check as shutdownInstance() does. [message thread] */
    ~VersionChecker() override;

    /** One check: fetch, compare, post the notice when the fetched version is greater. [check thread] */
    void run() override;

    //==============================================================================
    /** The largest version file accepted: a version number is a few bytes, so anything larger is
        not one. */
    static constexpr size_t maxVersionFileBytes = 256;
    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;

    /** The address of the version file: the environment's SONARIUM_VERSION_URL when
        isAcceptedAddress says so (an absolute path becomes the file address of that file),
        otherwise the built-in one. [any thread] */
    static juce::URL versionFileAddress();

    /** The address built into the program. [any thread] */
    static juce::String builtInAddress();

    /** True for an http or https address with a host, a file address with an absolute path, or
        an absolute path itself (beginning with "/"). [any thread] */
    static bool isAcceptedAddress (const juce::String& address);

    /** The version named by a version file's content: the content without surrounding white space,
        when that is digits separated by single dots; empty otherwise (also for content longer than
        maxVersionFileBytes). [any thread] */
    static juce::String parseVersionText (const juce::MemoryBlock& content);

    /** Compares two version texts part by part as whole numbers of any length; a missing part
        counts as 0. Negative, zero or positive as a is smaller, equal or greater. Both must be
        texts that parseVersionText accepts. [any thread] */
    static int compareVersions (const juce::String& a, const juce::String& b);

    /** The program's own version: the running application's, or this build's when there is no
        application object (tests). [any thread] */
    static juce::String ownVersion();

    struct Notice
    {
        juce::String title;
        juce::String message;
    };

    /** The notice for a newer version, translated through the table installed now. [any thread] */
    static Notice newVersionNotice (const juce::String& version);

private:
    VersionChecker();

    /** What the version file holds, or nothing when it could not be read whole. [check thread] */
    std::optional<juce::MemoryBlock> fetch (const juce::URL& address);
    std::optional<juce::MemoryBlock> fetchRemote (const juce::URL& address);

    /** Wakes a transfer that waits for the network, so that it sees the stop request. */
    void interruptTransfer();

    // The transfer in progress (a libcurl multi handle), null between transfers. Written by the
    // check's thread and read by the message thread to interrupt it, both under transferLock.
    std::mutex transferLock;
    void* activeTransfer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionChecker)
};

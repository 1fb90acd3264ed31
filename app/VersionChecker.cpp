#include "VersionChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <curl/curl.h>

namespace
{
constexpr const char* checkThreadName = "AsyncURL";
constexpr const char* addressVariable = "SONARIUM_VERSION_URL";

/** A transfer that moves no byte for this long has stalled: the check gives up. */
constexpr long stalledTransferSeconds = 5;

/** How long one wait for the network lasts at most; a stop request wakes it earlier. */
constexpr int pollIntervalMs = 1000;

constexpr int httpOk = 200;

std::unique_ptr<VersionChecker>& instanceHolder()
{
    static std::unique_ptr<VersionChecker> instance;
    return instance;
}

bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** A part of a version number without its leading zeros ("0" stays "0"). */
juce::String withoutLeadingZeros (const juce::String& part)
{
    auto stripped = part.trimCharactersAtStart ("0");
    return stripped.isEmpty() ? juce::String ("0") : stripped;
}

/** Compares two runs of digits as whole numbers, however long. */
int compareNumbers (const juce::String& a, const juce::String& b)
{
    const auto x = withoutLeadingZeros (a);
    const auto y = withoutLeadingZeros (b);

    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;

    return x.compare (y);
}

/** The body of a transfer, collected until it passes the largest version file. */
struct Body
{
    juce::MemoryBlock bytes;
    bool tooLong = false;
};

size_t collectBody (char* data, size_t size, size_t count, void* user)
{
    auto& body = *static_cast<Body*> (user);
    const auto length = size * count;

    if (body.bytes.getSize() + length > VersionChecker::maxVersionFileBytes)
    {
        body.tooLong = true;
        return 0; // anything but the length handed in ends the transfer
    }

    body.bytes.append (data, length);
    return length;
}

/** Frees the easy and multi handles of one transfer in the right order. */
struct CurlTransfer
{
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    bool added = false;

    ~CurlTransfer()
    {
        if (added)
            curl_multi_remove_handle (multi, easy);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }
};

bool configure (CURL* easy, const juce::URL& address, Body& body)
{
    const auto text = address.toString (true);

    // Redirects may lead to http and https only, never to a local file or another protocol.
    return curl_easy_setopt (easy, CURLOPT_URL, text.toRawUTF8()) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_MAXREDIRS, (long) VersionChecker::maxRedirects) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) VersionChecker::connectionTimeoutMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, stalledTransferSeconds) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, collectBody) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;
}
} // namespace

//==============================================================================
VersionChecker& VersionChecker::getInstance()
{
    auto& instance = instanceHolder();

    if (instance == nullptr)
        instance.reset (new VersionChecker());

    return *instance;
}

void VersionChecker::shutdownInstance()
{
    instanceHolder().reset();
}

VersionChecker::VersionChecker()
    : juce::Thread (checkThreadName)
{
}

VersionChecker::~VersionChecker()
{
    signalThreadShouldExit();
    interruptTransfer();

    // Never killed: the interrupted transfer ends within one poll, and the thread holds no lock
    // that the message thread waits for.
    waitForThreadToExit (-1);
}

void VersionChecker::startCheck()
{
    if (! isThreadRunning())
        startThread();
}

void VersionChecker::interruptTransfer()
{
    const std::lock_guard<std::mutex> lock (transferLock);

    if (activeTransfer != nullptr)
        curl_multi_wakeup (activeTransfer);
}

void VersionChecker::run()
{
    const auto content = fetch (versionFileAddress());

    if (! content.has_value() || threadShouldExit())
        return;

    const auto fetched = parseVersionText (*content);

    if (fetched.isEmpty() || compareVersions (fetched, ownVersion()) <= 0)
        return;

    // The framework draws message boxes itself on this platform, on the message thread: a box
    // made from this thread while it holds the message manager's lock would wait for the message
    // thread that the lock holds. The notice is handed over instead.
    juce::MessageManager::callAsync (
        [fetched]
        {
            const auto notice = newVersionNotice (fetched);
            juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                         notice.title,
                                                         notice.message,
                                                         nullptr,
                                                         nullptr);
        });
}

std::optional<juce::MemoryBlock> VersionChecker::fetch (const juce::URL& address)
{
    if (! address.isLocalFile())
        return fetchRemote (address);

    juce::FileInputStream in (address.getLocalFile());

    if (! in.openedOk())
        return std::nullopt;

    // One byte more than a version file may have tells a file that is too long.
    juce::MemoryBlock content;
    in.readIntoMemoryBlock (content, (ssize_t) maxVersionFileBytes + 1);

    if (content.getSize() > maxVersionFileBytes)
        return std::nullopt;

    return content;
}

std::optional<juce::MemoryBlock> VersionChecker::fetchRemote (const juce::URL& address)
{
    CurlTransfer transfer;
    Body body;

    if (transfer.multi == nullptr || transfer.easy == nullptr || ! configure (transfer.easy, address, body))
        return std::nullopt;

    // A name lookup still running when the check stops is left to finish on its own instead of
    // being waited for: a lookup that hangs would otherwise hold up quitting.
    curl_easy_setopt (transfer.easy, CURLOPT_QUICK_EXIT, 1L);

    if (curl_multi_add_handle (transfer.multi, transfer.easy) != CURLM_OK)
        return std::nullopt;

    transfer.added = true;

    {
        const std::lock_guard<std::mutex> lock (transferLock);
        activeTransfer = transfer.multi;
    }

    int running = 1;

    while (! threadShouldExit())
    {
        if (curl_multi_perform (transfer.multi, &running) != CURLM_OK || running == 0)
            break;

        if (curl_multi_poll (transfer.multi, nullptr, 0, pollIntervalMs, nullptr) != CURLM_OK)
            break;
    }

    {
        const std::lock_guard<std::mutex> lock (transferLock);
        activeTransfer = nullptr;
    }

    if (running != 0 || threadShouldExit())
        return std::nullopt;

    auto result = CURLE_FAILED_INIT;
    int messagesLeft = 0;

    while (auto* message = curl_multi_info_read (transfer.multi, &messagesLeft))
        if (message->msg == CURLMSG_DONE && message->easy_handle == transfer.easy)
            result = message->data.result;

    long status = 0;

    if (result != CURLE_OK || body.tooLong
        || curl_easy_getinfo (transfer.easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != httpOk)
        return std::nullopt;

    return body.bytes;
}

//==============================================================================
juce::String VersionChecker::builtInAddress()
{
    return SONARIUM_VERSION_URL;
}

namespace
{
/** A local file named by its path alone, as the README offers: "/srv/sonarium/version.txt". */
bool isPlainAbsolutePath (const juce::String& address)
{
    return address.startsWithChar ('/');
}
} // namespace

bool VersionChecker::isAcceptedAddress (const juce::String& address)
{
    if (isPlainAbsolutePath (address.trim()))
        return true;

    const juce::URL url (address.trim());
    const auto scheme = url.getScheme().toLowerCase();

    if (scheme == "http" || scheme == "https")
        return address.trim().startsWithIgnoreCase (scheme + "://") && url.getDomain().isNotEmpty();

    if (scheme == "file")
        return address.trim().startsWithIgnoreCase ("file://") && url.isLocalFile()
               && juce::File::isAbsolutePath (url.getLocalFile().getFullPathName());

    return false;
}

juce::URL VersionChecker::versionFileAddress()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (addressVariable, {});

    if (isAcceptedAddress (fromEnvironment))
    {
        const auto address = fromEnvironment.trim();
        return isPlainAbsolutePath (address) ? juce::URL (juce::File (address)) : juce::URL (address);
    }

    return juce::URL (builtInAddress());
}

juce::String VersionChecker::parseVersionText (const juce::MemoryBlock& content)
{
    if (content.getSize() > maxVersionFileBytes)
        return {};

    const auto* bytes = static_cast<const char*> (content.getData());
    size_t start = 0, end = content.getSize();

    while (start < end && isBlank (bytes[start]))
        ++start;

    while (end > start && isBlank (bytes[end - 1]))
        --end;

    if (start == end)
        return {};

    // Digits separated by single dots: no dot at either end, no two dots in a row.
    bool previousWasDigit = false;

    for (auto i = start; i < end; ++i)
    {
        if (isDigit (bytes[i]))
            previousWasDigit = true;
        else if (bytes[i] == '.' && previousWasDigit)
            previousWasDigit = false;
        else
            return {};
    }

    if (! previousWasDigit)
        return {};

    return juce::String (bytes + start, end - start);
}

int VersionChecker::compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsOfA = juce::StringArray::fromTokens (a, ".", {});
    const auto partsOfB = juce::StringArray::fromTokens (b, ".", {});

    for (int i = 0; i < juce::jmax (partsOfA.size(), partsOfB.size()); ++i)
    {
        const auto order = compareNumbers (partsOfA[i], partsOfB[i]); // missing parts are "", that is 0

        if (order != 0)
            return order;
    }

    return 0;
}

juce::String VersionChecker::ownVersion()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationVersion();

    return SONARIUM_VERSION_STRING;
}

VersionChecker::Notice VersionChecker::newVersionNotice (const juce::String& version)
{
    return { juce::translate ("New version available:"),
             juce::translate ("Version") + " " + version + " " + juce::translate ("is now available") };
}

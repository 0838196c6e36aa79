#include "Robot.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "ComApartment.h"
#include "FileIo.h"
#include "HttpClient.h"
#include "ModuleCache.h"
#include "ModuleRequests.h"
#include "TunnelAgent.h"

namespace Tesmar::Kavrilone {

namespace {

// The module passes buffers without a size; it is promised room for 260
// characters (a path), so no text handed over is ever longer.
constexpr size_t kModuleTextRoom = MAX_PATH;

void CopyForModule(wchar_t* buffer, const WideString& text)
{
    if (!buffer)
        return;
    lstrcpynW(buffer, text.Text(), static_cast<int>(kModuleTextRoom));
}

bool WriteHandleValue(HWND window, uint32_t* length, void* buffer)
{
    if (*length < 4) {
        *length = 4;
        return false;
    }
    const int32_t value = HandleToLong(window);
    memcpy(buffer, &value, 4);
    return true;
}

bool IsCallbackFeature(int32_t feature)
{
    switch (feature) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 10: case 11: case 12: case 13:
        return true;
    default:
        return false;
    }
}

bool IsFullPath(const WideString& path)
{
    const wchar_t* text = path.Text();
    return (text[0] != L'\0' && text[1] == L':' && text[2] == L'\\') || (text[0] == L'\\' && text[1] == L'\\');
}

// atoi of a body that may not be terminated inside its block.
int32_t ReadDecimal(const ByteBuffer& body)
{
    const std::string text(reinterpret_cast<const char*>(body.Data()), static_cast<size_t>(body.Length()));
    return atoi(text.c_str());
}

} // namespace

Robot::Robot(IEnv* env) : env_(env) {}

Robot::~Robot() = default;

void Robot::Setup(const WideString& host, int port, const WideString& user, const WideString& password,
                  const std::optional<WideString>& modulePath, const std::optional<WideString>& package)
{
    host_ = host;
    port_ = port;
    user_ = user;
    password_ = password;
    modulePath_ = modulePath;
    package_ = package;
    tunnelUid_ = WideString();
    tunnelPort_ = 0;
}

WideString Robot::ModuleLanguage() const
{
    std::lock_guard<std::mutex> lock(reportedMutex_);
    return moduleLanguage_;
}

WideString Robot::RecorderName() const
{
    std::lock_guard<std::mutex> lock(reportedMutex_);
    return recorderName_;
}

WideString Robot::EffectiveHost() const
{
    return tunnelUid_.IsEmpty() ? host_ : WideString(L"127.0.0.1");
}

int Robot::EffectivePort() const
{
    return tunnelUid_.IsEmpty() ? port_ : tunnelPort_;
}

bool Robot::FetchFromRecorder(const WideString& path, ByteBuffer& body, bool& connected, bool& authorised)
{
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    HttpClient client(&cancel_);
    const bool fetched = client.Fetch(EffectiveHost(), EffectivePort(), path, user_.ToLower(), password_, body,
                                      connected, authorised);
    QueryPerformanceCounter(&end);
    exchangeTicks_ += end.QuadPart - start.QuadPart;
    return fetched;
}

double Robot::ExchangeMilliseconds() const
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return exchangeTicks_ * 1000.0 / frequency.QuadPart;
}

void Robot::ReportError(LaunchError& error)
{
    for (const auto& registration : errorHandlers_)
        registration.handler(registration.context, this, &error);
    // A handled error ends the loop. An unhandled one leaves the flag as it
    // is: it must not undo a stop that Close already asked for.
    if (error.handled)
        SetStopRequested(true);
}

void Robot::EndAttempt()
{
    for (const auto& registration : attemptEndHandlers_)
        registration.handler(registration.context, this);
}

void Robot::StopTunnel()
{
    if (tunnel_)
        tunnel_->CloseTunnel();
}

bool Robot::Attempt(DynamicLibrary& library)
{
    library.Free();
    const NarrowString narrowHost = host_.ToNarrow();
    if (!strchr(narrowHost.Text(), '.')) {
        // No dot: a device UID, reached through the peer-to-peer tunnel.
        if (!tunnel_)
            tunnel_ = std::make_unique<TunnelAgent>(tunnelKitPath_);
        const int local = tunnel_->OpenTunnel(narrowHost.Text(), port_);
        if (local <= 0) {
            LaunchError error(LaunchCannotConnect);
            ReportError(error);
            return false;
        }
        tunnelUid_ = host_;
        tunnelPort_ = local;
    }

    int32_t entry = -1;
    library = LoadModule(entry);
    if (!library.IsLoaded())
        return false;
    if (entry == 1)
        return RunModule(library);
    LaunchError error(LaunchUnsupported);
    ReportError(error);
    return false;
}

bool Robot::FetchManifestOrReport(ByteBuffer& body)
{
    bool connected = false;
    bool authorised = false;
    if (FetchFromRecorder(WideString(L"/manifest.xml"), body, connected, authorised))
        return true;
    // An exchange abandoned because the launcher is being stopped is no
    // answer of the recorder: nothing to tell the user.
    if (cancel_.IsRaised())
        return false;
    if (!connected) {
        LaunchError error(LaunchCannotConnect);
        ReportError(error);
    } else if (authorised) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
    } else {
        // After a 401 the body holds the recorder's count of attempts left.
        const int32_t left = body.Length() > 0 ? ReadDecimal(body) : -1;
        LaunchError error(LaunchLoginRefused, left >= 0 ? left : -1);
        ReportError(error);
    }
    return false;
}

DynamicLibrary Robot::LoadModule(int32_t& entry)
{
    DynamicLibrary library;
    if (modulePath_) {
        if (!library.Load(modulePath_->Text())) {
            LaunchError error(LaunchUnsupported);
            ReportError(error);
            return library;
        }
        if (auto version = library.Find<DvrSdkVersionFunction>(kDvrSdkVersionExport))
            entry = version();
        return library;
    }

    ByteBuffer body;
    if (!FetchManifestOrReport(body))
        return library;
    if (!manifest_.Parse(body.Data(), body.Length())) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
        return library;
    }
    const std::vector<ManifestFile> files = manifest_.SelectFiles(WideString(L"Robot"), WideString(L"Win32"));
    if (files.empty()) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
        return library;
    }
    bool cancel = false;
    for (const auto& registration : preLoadHandlers_)
        registration.handler(registration.context, this, &cancel);
    if (cancel)
        return library;

    const ManifestFile& file = files.front();
    // Missing fields, or fields that would name a file outside the module
    // folder or another request, make the recorder unsupported.
    const WideString cacheName = ModuleCacheName(file);
    if (!file.entry || cacheName.IsEmpty()) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
        return library;
    }
    return LoadCachedOrDownloaded(file, cacheName, entry);
}

DynamicLibrary Robot::LoadCachedOrDownloaded(const ManifestFile& file, const WideString& cacheName, int32_t& entry)
{
    DynamicLibrary library;
    WideString folder;
    env_->GetFolder(folder, FolderModule);
    // Only a full path: a relative one would be checked in one folder and
    // loaded from wherever the DLL search finds that name first.
    const WideString path = IsFullPath(folder) ? JoinPath(folder, cacheName) : WideString();
    if (path.IsEmpty()) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
        return library;
    }

    if (PassesModuleCheck(path, file) && library.Load(path.Text())) {
        entry = *file.entry;
        return library;
    }

    // Not cached, or unusable: download, check, and put it in place whole.
    ByteBuffer download;
    bool connected = false;
    bool authorised = false;
    if (!FetchFromRecorder(WideString(L"/").Concat(file.name), download, connected, authorised)
        || !PassesModuleCheck(download.Data(), download.Length(), file))
        return library;
    if (!ReplaceWholeFile(path, download.Length(), download.Data()) || !library.Load(path.Text())) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
        return library;
    }
    entry = *file.entry;
    return library;
}

bool Robot::RunModule(DynamicLibrary& library)
{
    auto create = library.Find<DvrSdkCreateTesmarRobotFunction>(kDvrSdkCreateExport);
    TesmarRobot* module = create ? create() : nullptr;
    if (!module) {
        LaunchError error(LaunchUnsupported);
        ReportError(error);
        return false;
    }
    module_.store(module);
    module->Show(IsShown());

    const int32_t result = module->Run(&param_, &callback_, Owner());
    lastRunResult_ = result;
    if (result == 6) {
        LaunchError error(LaunchNoPermission);
        ReportError(error);
        Close();
    } else {
        uint8_t answer[kModuleAnswerCapacity];
        int32_t length = 0;
        if (AskModule(module, L"AppQuitStatus", answer, length) && IsReloginAnswer(answer, length)) {
            LaunchError error(LaunchLoginRefused);
            ReportError(error);
        }
    }

    // Forgotten before it is released, so the main thread never calls a
    // released module. The main thread may hold the lock while its call
    // waits on a window of this thread (a module's ShowWindow, say): handle
    // such sent messages while waiting, or both threads would wait for ever.
    while (!moduleMutex_.try_lock()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_SENDMESSAGE, 0);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    module_.store(nullptr);
    moduleMutex_.unlock();
    module->Release();
    return result == 0;
}

void Robot::OnModuleReady(const wchar_t* language)
{
    // The module may call from a thread of its own, where COM (which the
    // XML requests need) may not be started yet.
    ComApartment apartment;
    {
        std::lock_guard<std::mutex> lock(reportedMutex_);
        moduleLanguage_ = language;
    }
    // The module calls this while its Run blocks, so it stays alive here;
    // no lock is taken, so a forwarded call that waits on the module's own
    // thread cannot block this one.
    TesmarRobot* module = module_.load();
    uint8_t answer[kModuleAnswerCapacity];
    int32_t length = 0;
    const WideString name = AskModule(module, L"GetHostName", answer, length)
        ? ParseHostNameAnswer(answer, length)
        : WideString();
    {
        std::lock_guard<std::mutex> lock(reportedMutex_);
        recorderName_ = name;
    }
    ClearStatus();
    for (const auto& registration : nameHandlers_)
        registration.handler(registration.context, this);
}

bool Robot::ReadBrief(const WideString& host, int port, WideString& name, const CancelSignal* cancel)
{
    ByteBuffer body;
    HttpClient client(cancel);
    if (!client.FetchAnonymous(host, port, WideString(L"/dvr/brief.xml"), body, 1000000))
        return false;
    body.Seek(0, 0);
    XDocument document;
    if (!document.LoadBuffer(body))
        return false;
    const XElement* root = document.Root();
    if (!root || !root->Name().Equals(XName(L"DVR", WideString())))
        return false;
    const XElement* brief = root->Element(WideString(L"Brief"));
    if (!brief)
        return false;
    const XElement* hostElement = brief->Element(WideString(L"Host"));
    const XAttribute* encoded = hostElement ? hostElement->Attribute(WideString(L"Name")) : nullptr;
    name = encoded ? DecodeBase64Utf16(encoded->Value()) : WideString();
    return true;
}

bool Robot::ModuleParam::GetLogin(wchar_t* host, int32_t* port, wchar_t* user, wchar_t* password)
{
    CopyForModule(host, robot_.EffectiveHost());
    if (port)
        *port = robot_.EffectivePort();
    CopyForModule(user, robot_.user_);
    CopyForModule(password, robot_.password_);
    return true;
}

bool Robot::ModuleParam::IsSupported(int32_t kind)
{
    return kind == 0 || kind == 1;
}

bool Robot::ModuleParam::GetString(int32_t kind, wchar_t* buffer)
{
    static const struct {
        int32_t kind;
        EnvFolder folder;
    } kFolders[] = {{0, FolderRoot}, {2, FolderModule}, {4, FolderPackage},
                    {5, FolderPreference}, {6, FolderRecord}, {7, FolderSnapshot}};
    if (!buffer)
        return false;
    if (kind == 3) {
        if (!robot_.package_)
            return false;
        CopyForModule(buffer, *robot_.package_);
        return true;
    }
    for (const auto& entry : kFolders) {
        if (entry.kind == kind) {
            WideString folder;
            CopyForModule(buffer, robot_.env_->GetFolder(folder, entry.folder));
            return true;
        }
    }
    return false;
}

bool Robot::ModuleParam::GetValue(int32_t kind, uint32_t* length, void* buffer)
{
    if (!length)
        return false;
    switch (kind) {
    case 0:
        return WriteHandleValue(robot_.MainWindowHandle(), length, buffer);
    case 1:
        return WriteHandleValue(robot_.LauncherWindowHandle(), length, buffer);
    case 3:
        return WriteHandleValue(reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), length, buffer);
    case 2: {
        const ByteBlock& manifest = robot_.manifest_.Bytes();
        const auto size = static_cast<uint32_t>(manifest.Length());
        if (*length < size) {
            *length = size;
            return false;
        }
        if (size > 0)
            memcpy(buffer, manifest.Bytes(), size);
        return true;
    }
    default:
        return false;
    }
}

void Robot::ModuleCallback::OnModuleReady(const wchar_t* language)
{
    robot_.OnModuleReady(language ? language : L"");
}

bool Robot::ModuleCallback::IsSupported(int32_t feature)
{
    return IsCallbackFeature(feature);
}

} // namespace Tesmar::Kavrilone

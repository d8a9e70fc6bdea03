// The application window and message loop, the application title, the
// error box and the modal hook of the tests.
#include "forms/formsInternal.h"

#include <algorithm>

#include "base/winText.h"

namespace forms {

namespace {

std::string& titleStore()
{
    static std::string title;
    return title;
}

std::function<void(const std::string&)>& errorSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

} // namespace

std::function<void(Form&)>& modalHook()
{
    static std::function<void(Form&)> hook;
    return hook;
}

void setApplicationTitle(std::string_view title)
{
    titleStore() = std::string(title);
}

const std::string& applicationTitle()
{
    return titleStore();
}

void setErrorSink(std::function<void(const std::string& text)> sink)
{
    errorSink() = std::move(sink);
}

std::string errorBoxText(std::string_view text)
{
    std::string result(text);
    if (!result.empty() && static_cast<unsigned char>(result.back()) > static_cast<unsigned char>('.')) result += '.';
    return result;
}

void setModalHook(std::function<void(Form& form)> hook)
{
    modalHook() = std::move(hook);
}

void showError(const std::string& text)
{
    const std::string shown = errorBoxText(text);
    if (errorSink()) {
        errorSink()(shown);
        return;
    }
    MessageBoxW(GetActiveWindow(), toWide(shown).c_str(), toWide(applicationTitle()).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

Application& Application::instance()
{
    static Application application;
    return application;
}

void Application::initialize()
{
    if (handle_) return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Application::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.lpszClassName = L"VarnoletApplication";
    RegisterClassExW(&windowClass);
    handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, toWide(applicationTitle()).c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
}

void Application::setTitle(std::string_view title)
{
    setApplicationTitle(title);
    if (handle_) SetWindowTextW(handle_, toWide(title).c_str());
}

void Application::addForm(Form& form)
{
    if (!mainForm_) mainForm_ = &form;
    forms_.push_back(&form);
}

void Application::removeForm(Form& form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
    if (mainForm_ == &form) mainForm_ = nullptr;
}

Form* Application::formOf(HWND window) const
{
    HWND root = GetAncestor(window, GA_ROOT);
    for (Form* form : forms_)
        if (form->handle() == root) return form;
    return nullptr;
}

bool Application::translate(MSG& message)
{
    if (message.hwnd == nullptr) return false;
    const bool keyboard = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    if (!keyboard) return false;
    Form* form = formOf(message.hwnd);
    if (!form) return false;
    // A key handler that fails has consumed its message.
    bool consumed = false;
    if (!runShowingErrors([&] { consumed = form->preTranslate(message); })) return true;
    return consumed || IsDialogMessageW(form->handle(), &message) != FALSE;
}

namespace {

constexpr UINT watchSignalled = WM_APP + 1;

// The window of the program's thread that the pool's waits post to. Posted
// messages reach it from every message loop, nested ones included.
HWND& watchTarget()
{
    static HWND window = nullptr;
    return window;
}

void CALLBACK watchedSignalled(PVOID context, BOOLEAN)
{
    PostMessageW(watchTarget(), watchSignalled, reinterpret_cast<UINT_PTR>(context), 0);
}

} // namespace

LRESULT CALLBACK Application::watchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == watchSignalled) {
        instance().signalled(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Application::watch(HANDLE handle, std::function<void()> onSignalled)
{
    unwatch(handle);
    if (!watchWindow_) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Application::watchProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VarnoletWatch";
        RegisterClassExW(&windowClass);
        watchWindow_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       windowClass.hInstance, nullptr);
        watchTarget() = watchWindow_;
    }
    watched_.push_back({handle, std::move(onSignalled), nextWatchId_++});
    waitFor(watched_.back());
}

void Application::waitFor(Watched& watched)
{
    // Once: the next wait starts after the handler has run, so that a
    // handle that stays signalled is not reported over and over.
    if (!RegisterWaitForSingleObject(&watched.wait, watched.handle, &watchedSignalled,
                                     reinterpret_cast<PVOID>(watched.id), INFINITE,
                                     WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD))
        watched.wait = nullptr;
}

void Application::signalled(UINT_PTR id)
{
    auto at = std::find_if(watched_.begin(), watched_.end(), [id](const Watched& w) { return w.id == id; });
    if (at == watched_.end()) return; // unwatched since
    if (at->wait) {
        UnregisterWaitEx(at->wait, nullptr); // it has fired: this only frees it
        at->wait = nullptr;
    }
    // A copy: the handler may watch or unwatch handles.
    const auto handler = at->handler;
    if (handler) runShowingErrors([&] { handler(); });
    at = std::find_if(watched_.begin(), watched_.end(), [id](const Watched& w) { return w.id == id; });
    if (at != watched_.end() && !at->wait) waitFor(*at);
}

void Application::unwatch(HANDLE handle)
{
    for (auto& watched : watched_)
        if (watched.handle == handle && watched.wait) {
            // Returns once no callback of this wait runs any more.
            UnregisterWaitEx(watched.wait, INVALID_HANDLE_VALUE);
            watched.wait = nullptr;
        }
    std::erase_if(watched_, [handle](const Watched& watched) { return watched.handle == handle; });
}

void Application::run()
{
    MSG message;
    while (!terminated_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            terminated_ = true;
            return;
        }
        if (translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Application::processMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Application::terminate()
{
    terminated_ = true;
    PostQuitMessage(0);
}

// The hidden application window is what another instance finds and asks to
// restore; it shows the main form instead of itself.
LRESULT CALLBACK Application::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Application& application = instance();
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if (position->flags & SWP_SHOWWINDOW) {
            position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
            PostMessageW(window, WM_APP, 0, 0);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_RESTORE) {
            PostMessageW(window, WM_APP, 0, 0);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(window, WM_APP, 0, 0);
        return 0;
    case WM_APP:
        if (Form* main = application.mainForm()) {
            HWND form = main->handle();
            ShowWindow(form, IsIconic(form) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(form);
        }
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace forms

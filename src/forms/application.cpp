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

// Adds a full stop when the last byte sorts above one, as letters and digits do: "Not found" gets
// one, "Done!" does not. Compared unsigned, since the last byte of a non-ASCII UTF-8 character
// would be negative as a signed char and fail the test.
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

// With a sink set, the final text goes there and no window opens; an empty sink brings back the
// box.
void showError(const std::string& text)
{
    const std::string shown = errorBoxText(text);
    if (errorSink()) {
        errorSink()(shown);
        return;
    }
    // MessageBoxW runs its own message loop, so waitForWork does not get its turn; until the scope
    // ends, the timer serves the watched handles.
    const Application::ForeignLoop foreign;
    MessageBoxW(GetActiveWindow(), toWide(shown).c_str(), toWide(applicationTitle()).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

Application& Application::instance()
{
    static Application application;
    return application;
}

// Creates the window once; later calls return at the handle check. It has no size and no
// WS_VISIBLE, so it starts hidden, and it takes the title stored before.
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

// Keeps a plain pointer and owns nothing, so a form must be removed before it is destroyed. A form
// added while there is no main form becomes the main one.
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

// Key messages name the control with the focus, so the search climbs to its top-level window
// before it compares.
Form* Application::formOf(HWND window) const
{
    HWND root = GetAncestor(window, GA_ROOT);
    for (Form* form : forms_)
        if (form->handle() == root) return form;
    return nullptr;
}

// True means the message is used up and must not be dispatched. The filter comes first, then the
// form's own keys, then dialog keys such as Tab.
bool Application::translate(MSG& message)
{
    if (messageFilter) {
        bool consumed = false;
        if (!runShowingErrors([&] { consumed = messageFilter(message); }) || consumed) return true;
    }
    // Messages of the thread, such as those of the timer set without a window, belong to no form
    // and must reach DispatchMessageW.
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

// One handler for each handle: watching again replaces the old one. The handle stays the caller's;
// it is not closed here.
void Application::watch(HANDLE handle, std::function<void()> onSignalled)
{
    unwatch(handle);
    watched_.emplace_back(handle, std::move(onSignalled));
}

void Application::unwatch(HANDLE handle)
{
    std::erase_if(watched_, [handle](const auto& entry) { return entry.first == handle; });
}

void Application::serveWatched()
{
    // A copy: a handler may watch or unwatch handles.
    const auto watched = watched_;
    for (const auto& [handle, handler] : watched)
        if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 && handler) runShowingErrors([&] { handler(); });
}

void Application::waitForWork()
{
    std::vector<HANDLE> handles;
    for (const auto& entry : watched_) handles.push_back(entry.first);
    // Sleeps until a message or a watched handle wakes it.
    const DWORD woken = MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(), INFINITE,
                                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // With two handles, 0 and 1 name a handle and 2 means a message; a failed wait gives a larger
    // number and returns here too.
    if (woken >= WAIT_OBJECT_0 + handles.size()) return;
    const auto at = std::find_if(watched_.begin(), watched_.end(),
                                 [&](const auto& entry) { return entry.first == handles[woken - WAIT_OBJECT_0]; });
    if (at != watched_.end() && at->second) {
        // Copied, because a handler that unwatches its own handle would destroy the function while
        // it runs.
        const auto handler = at->second;
        runShowingErrors([&] { handler(); });
    }
}

Application::ForeignLoop::ForeignLoop()
{
    instance().enterForeignLoop();
}

Application::ForeignLoop::~ForeignLoop()
{
    instance().leaveForeignLoop();
}

// Loops may nest: only the first entry starts the 100 ms timer, and only the last leave stops it.
void Application::enterForeignLoop()
{
    if (foreignLoops_++ == 0) foreignTimer_ = SetTimer(nullptr, 0, 100, &Application::foreignLoopTimer);
}

void Application::leaveForeignLoop()
{
    if (foreignLoops_ == 0 || --foreignLoops_ > 0) return;
    if (foreignTimer_) KillTimer(nullptr, foreignTimer_);
    foreignTimer_ = 0;
}

void CALLBACK Application::foreignLoopTimer(HWND, UINT, UINT_PTR, DWORD)
{
    instance().serveWatched();
}

void Application::run()
{
    while (!terminated_) {
        waitForWork();
        MSG message;
        while (!terminated_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                terminated_ = true;
                return;
            }
            if (translate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void Application::processMessages()
{
    serveWatched();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            // Posted again with its exit code, so that the loop this was called from also sees the
            // quit.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (translate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The flag stops run; WM_QUIT reaches loops that do not read the flag, such as a message box.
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
            // Clearing the flag keeps this window hidden. WM_APP is posted, not sent, so the main
            // form is shown after this change is over.
            position->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
            PostMessageW(window, WM_APP, 0, 0);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before the
        // comparison.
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
            // SW_RESTORE only for a minimized form, as it would also shrink a maximized one.
            ShowWindow(form, IsIconic(form) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(form);
        }
        return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace forms

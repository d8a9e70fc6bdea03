// Dots per inch: the window's and the system's, fonts made for a DPI,
// pictures from the program's resources at a size in pixels, and a form's
// sizes, fonts and icons at its DPI.
#include "forms/formsInternal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace forms {

namespace {

// A function of user32 that older systems lack; null there.
template <typename Function>
Function user32Function(const char* name)
{
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Through the generic function pointer type, which converts to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

UINT screenLogPixels()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The width and height a bitmap resource is drawn at, read from its header.
bool bitmapResourceSize(HINSTANCE instance, const wchar_t* name, SIZE& size)
{
    HRSRC resource = FindResourceW(instance, name, MAKEINTRESOURCEW(2)); // RT_BITMAP
    if (!resource) return false;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(instance, resource)));
    if (!header || SizeofResource(instance, resource) < sizeof *header) return false;
    size = {header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight};
    return size.cx > 0 && size.cy > 0;
}

// For each pixel of a row (or column) of `to` pixels, the pixels of `from`
// it covers and how much of each: an area average, for shrinking and for
// growing alike.
struct Share {
    int source;
    double weight;
};

std::vector<std::vector<Share>> shares(int from, int to)
{
    std::vector<std::vector<Share>> result(static_cast<size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double start = i * step, end = (i + 1) * step;
        for (int s = static_cast<int>(start); s < from && s < end; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
            if (covered > 0) result[static_cast<size_t>(i)].push_back({s, covered / step});
        }
    }
    return result;
}

// The bitmap resampled to width x height as a 32-bit top-down DIB section.
HBITMAP resampled(HBITMAP source, int width, int height)
{
    BITMAP info{};
    if (!GetObjectW(source, sizeof info, &info)) return nullptr;
    const int sourceWidth = info.bmWidth, sourceHeight = info.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), sourceWidth, -sourceHeight, 1, 32, BI_RGB};
    std::vector<std::uint32_t> pixels(static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight));
    HDC screen = GetDC(nullptr);
    const int read = GetDIBits(screen, source, 0, static_cast<UINT>(sourceHeight), pixels.data(), &format, DIB_RGB_COLORS);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    void* bits = nullptr;
    HBITMAP result = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!result || read != sourceHeight) {
        if (result) DeleteObject(result);
        return nullptr;
    }
    const auto across = shares(sourceWidth, width), down = shares(sourceHeight, height);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum[4] = {};
            for (const Share& row : down[static_cast<size_t>(y)])
                for (const Share& column : across[static_cast<size_t>(x)]) {
                    const std::uint32_t pixel =
                        pixels[static_cast<size_t>(row.source) * static_cast<size_t>(sourceWidth) +
                               static_cast<size_t>(column.source)];
                    const double weight = row.weight * column.weight;
                    for (int channel = 0; channel < 4; ++channel) sum[channel] += weight * ((pixel >> (8 * channel)) & 0xFF);
                }
            std::uint32_t pixel = 0;
            for (int channel = 0; channel < 4; ++channel)
                pixel |= static_cast<std::uint32_t>(std::clamp(sum[channel] + 0.5, 0.0, 255.0)) << (8 * channel);
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixel;
        }
    GdiFlush();
    return result;
}

} // namespace

UINT systemDpi()
{
    static const UINT dpi = [] {
        if (const auto getDpiForSystem = user32Function<UINT(WINAPI*)()>("GetDpiForSystem"))
            if (const UINT found = getDpiForSystem()) return found;
        return screenLogPixels();
    }();
    return dpi;
}

UINT windowDpi(HWND window)
{
    static const auto getDpiForWindow = user32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window)) return dpi;
    return systemDpi();
}

void adjustWindowRect(RECT& rect, DWORD style, bool menu, DWORD exStyle, UINT dpi)
{
    static const auto adjustForDpi =
        user32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    if (adjustForDpi && adjustForDpi(&rect, style, menu, exStyle, dpi)) return;
    AdjustWindowRectEx(&rect, style, menu, exStyle);
}

HFONT tahomaFont(int points, bool bold, bool underline, UINT dpi)
{
    struct Made {
        int points;
        bool bold, underline;
        UINT dpi;
        HFONT font;
    };
    static std::vector<Made> fonts;
    for (const Made& made : fonts)
        if (made.points == points && made.bold == bold && made.underline == underline && made.dpi == dpi)
            return made.font;
    const int height = -MulDiv(points, static_cast<int>(dpi), 72);
    HFONT font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             L"Tahoma");
    fonts.push_back({points, bold, underline, dpi, font});
    return font;
}

// The system's status-bar font (the tooltips' too), for that DPI.
HFONT statusBarFont(UINT dpi)
{
    static std::vector<std::pair<UINT, HFONT>> fonts;
    for (const auto& [madeFor, font] : fonts)
        if (madeFor == dpi) return font;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    static const auto forDpi =
        user32Function<BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
    const bool scaledBySystem =
        dpi != systemDpi() && forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    if (!scaledBySystem) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        if (dpi != systemDpi())
            metrics.lfStatusFont.lfHeight =
                MulDiv(metrics.lfStatusFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
    }
    HFONT font = CreateFontIndirectW(&metrics.lfStatusFont);
    fonts.emplace_back(dpi, font);
    return font;
}

HICON loadIcon(const wchar_t* name, int width, int height)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

HBITMAP loadBitmap(std::initializer_list<const wchar_t*> variants, int width, int height)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const wchar_t* larger = nullptr;  // the smallest variant at least that large
    const wchar_t* largest = nullptr;
    SIZE largerSize{}, largestSize{};
    for (const wchar_t* name : variants) {
        SIZE size{};
        if (!bitmapResourceSize(instance, name, size)) continue;
        if (size.cx == width && size.cy == height)
            return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        if (size.cx >= width && size.cy >= height && (!larger || size.cx < largerSize.cx)) {
            larger = name;
            largerSize = size;
        }
        if (!largest || size.cx > largestSize.cx) {
            largest = name;
            largestSize = size;
        }
    }
    const wchar_t* chosen = larger ? larger : largest;
    if (!chosen || width <= 0 || height <= 0) return nullptr;
    auto* source = static_cast<HBITMAP>(LoadImageW(instance, chosen, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!source) return nullptr;
    HBITMAP result = resampled(source, width, height);
    DeleteObject(source);
    return result;
}

// ------------------------------------------------------ a form at its DPI

int Form::scaled(int designLength) const
{
    return scaleTo(designLength, dpi_);
}

RECT Form::scaledDesign(const Component& component) const
{
    const RECT& design = component.designRect_;
    const int from = static_cast<int>(component.designDpi_), to = static_cast<int>(dpi_);
    return {MulDiv(design.left, to, from), MulDiv(design.top, to, from), MulDiv(design.right, to, from),
            MulDiv(design.bottom, to, from)};
}

RECT Form::outerRectForClient(int clientWidth, int clientHeight, UINT dpi) const
{
    RECT frame{0, 0, clientWidth, clientHeight};
    adjustWindowRect(frame, static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE)), GetMenu(handle_) != nullptr,
                     static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE)), dpi);
    return frame;
}

// The design's smallest size is an outer size: the frame of 96 dpi around a
// client area. The client area is scaled; the frame is the one of the
// window's DPI, which does not grow in proportion.
SIZE Form::minimumSize() const
{
    const RECT frame96 = outerRectForClient(0, 0, 96), frame = outerRectForClient(0, 0, dpi_);
    const auto scaledWithFrame = [&](int designed, LONG frame96Size, LONG frameSize) {
        return designed > 0 ? static_cast<LONG>(scaled(designed - frame96Size)) + frameSize : 0;
    };
    return {scaledWithFrame(def_.minWidth, frame96.right - frame96.left, frame.right - frame.left),
            scaledWithFrame(def_.minHeight, frame96.bottom - frame96.top, frame.bottom - frame.top)};
}

// A control's font: the status bar has the system's, the others Tahoma at 8
// points or the size their table gives, underlined for the link look.
HFONT Form::fontOf(const Component& component) const
{
    if (component.kind() == Kind::statusBar) return statusBarFont(dpi_);
    const bool ownSize = component.def_.fontSize > 0;
    return tahomaFont(ownSize ? component.def_.fontSize : 8, ownSize && component.def_.bold, component.link_, dpi_);
}

// The designed row height of an owner-drawn list box at the window's DPI,
// and never less than a line of its font.
int Form::rowHeight(const Component& listBox) const
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, fontOf(listBox));
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return std::max(scaled(listBox.def_.itemHeight), static_cast<int>(metrics.tmHeight));
}

// The control's font and row height for the window's DPI.
void Form::applyDpiTo(Component& component)
{
    SendMessageW(component.handle_, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(component)), FALSE);
    if (component.kind() == Kind::listBox && component.def_.itemHeight > 0)
        SendMessageW(component.handle_, LB_SETITEMHEIGHT, 0, rowHeight(component));
    if (component.kind() == Kind::checkList) component.scaleColumns(dpi_);
}

// The program's icon in the title bar and the task switcher, drawn at the
// window's DPI.
void Form::applyIcons()
{
    const int sizes[2] = {scaled(16), scaled(32)};
    const WPARAM kinds[2] = {ICON_SMALL, ICON_BIG};
    for (int i = 0; i < 2; ++i) {
        HICON icon = loadIcon(L"MAINICON", sizes[i], sizes[i]);
        if (!icon) continue;
        SendMessageW(handle_, WM_SETICON, kinds[i], reinterpret_cast<LPARAM>(icon));
        if (windowIcons_[i]) DestroyIcon(windowIcons_[i]);
        windowIcons_[i] = icon;
    }
}

} // namespace forms

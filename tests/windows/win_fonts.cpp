// Lists the font families a Windows program can use for Japanese text
// (SHIFTJIS_CHARSET), one per line in UTF-8. The Wine window test checks
// that a face of the window's list is among them: without one, Japanese
// text would be drawn as empty boxes.
#include <windows.h>

#include <cstdio>

namespace {

int CALLBACK onFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM) {
    char name[LF_FACESIZE * 4];
    if (WideCharToMultiByte(CP_UTF8, 0, font->lfFaceName, -1, name, sizeof name, nullptr, nullptr) > 0)
        std::printf("%s\n", name);
    return 1;
}

}  // namespace

int main() {
    HDC screen = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    EnumFontFamiliesExW(screen, &wanted, onFamily, 0, 0);
    ReleaseDC(nullptr, screen);
    return 0;
}

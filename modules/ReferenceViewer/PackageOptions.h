#pragma once
// The reference viewer's settings, read from the package text the launcher
// hands over ("key=value;key=value"). Every key is optional:
//   result=N       what Run returns (default 0)
//   delay=MS       Run ends by itself after MS milliseconds (default: at Quit)
//   language=NAME  the language told to the launcher (default English)
//   ready=0        never tell the launcher the module is up
//   ready=thread   tell it from a thread of the module's own (without COM)
//   quit=TEXT      the AppQuitStatus answer (default "ok")
//   name=TEXT      the recorder's name (default: the recorder's brief, else the host)
//   hostAnswer=K   how GetHostName is answered: base64 (default), plain (the
//                  name not encoded), notxml, overlong (longer than the
//                  launcher's buffer), lie (claims more bytes than written), none
//   windowCalls=sync  Show and OnSize act on the window at once (a message
//                  sent across threads) and the window lives until Release
//   quitDelay=MS   the AppQuitStatus answer takes MS milliseconds

#include <string>

struct PackageOptions {
    int result = 0;
    int delayMs = -1;
    std::wstring language = L"English";
    bool announceReady = true;
    bool announceFromOwnThread = false;
    bool synchronousWindowCalls = false;
    int quitDelayMs = 0;
    std::string quitStatus = "ok";
    std::wstring name;
    std::wstring hostAnswer = L"base64";

    static PackageOptions Parse(const std::wstring& text);
};

std::string ToUtf8(const std::wstring& text);

#pragma once
// Export-file-like XML of a connection history with the given number of
// records, deterministic for a given count: the realistic input for the
// compressed container's tests and benchmark (1,000 records are about 200 KiB).

#include <cstdio>
#include <string>

inline std::string MakeSampleHistory(int records)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preference><Connections>";
    unsigned state = 2463534242u;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    static const char* const kUsers[] = {"admin", "operator", "guest", "viewer"};
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char line[512];
    for (int i = 0; i < records; ++i) {
        std::string password;
        for (int k = 0; k < 96; ++k)
            password += kBase64[next() % 64];
        snprintf(line, sizeof(line),
                 "<Connection Name=\"DVR-%04d\" Host=\"192.168.%u.%u\" Port=\"%u\" User=\"%s\" Password=\"%s==\"",
                 i, next() % 256, next() % 256, 80 + next() % 9000, kUsers[next() % 4], password.c_str());
        xml += line;
        if (i % 3 == 0) {
            std::string uid;
            for (int k = 0; k < 20; ++k)
                uid += kBase64[next() % 26];
            snprintf(line, sizeof(line), " ID=\"%s\" MAC=\"00:1A:%02X:%02X:%02X:%02X\"", uid.c_str(), next() % 256,
                     next() % 256, next() % 256, next() % 256);
            xml += line;
        }
        xml += "/>";
    }
    xml += "</Connections></Preference>\n";
    return xml;
}

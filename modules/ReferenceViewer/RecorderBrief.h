#pragma once
// Asks the recorder for its name: GET /dvr/brief.xml, the Name attribute of
// its Host element, Base64 of UTF-16LE text. Empty on any failure.

#include <string>

std::wstring ReadRecorderName(const std::wstring& host, int port);

// RFC 4648 Base64 of bytes, and its inverse (invalid input gives "").
std::string EncodeBase64(const std::string& bytes);
std::string DecodeBase64(const std::string& text);

#pragma once
// Md5Digest: the MD5 digest (RFC 1321) of a byte run, computed by the
// platform's cryptography service (CryptoAPI, CALG_MD5), fed in pieces.
// The module cache and kvdiag compare it with a recorder's manifest.

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>

#include "WideString.h"

class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    // False when the service could not be started or a piece was refused;
    // the digest is then unusable and Finish fails too.
    bool Update(const void* bytes, int32_t count);
    // Writes the 16 digest bytes. Only the first call succeeds.
    bool Finish(uint8_t digestOut[16]);

    // Finish, as 32 lower-case hexadecimal digits; empty on failure.
    WideString FinishHex();

    // The digest of bytes as 32 lower-case hexadecimal digits; empty when
    // the service fails.
    static WideString Hex(const void* bytes, int32_t count);

private:
    HCRYPTPROV provider_ = 0;
    HCRYPTHASH hash_ = 0;
    bool failed_ = false;
};

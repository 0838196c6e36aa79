/*
 * Computes MD5 through CryptoAPI. The constructor acquires a verify-only provider and an MD5 hash
 * object, Update feeds pieces, and Finish reads the value. failed_ makes every later call fail
 * after a refusal or after a finish.
 */
#include "Md5Digest.h"

#include <cstdio>

Md5Digest::Md5Digest()
{
    // A verify-only context needs no key container and no user profile.
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        // Zeroed so the destructor releases nothing that was not acquired.
        provider_ = 0;
        failed_ = true;
        return;
    }
    if (!CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash_)) {
        hash_ = 0;
        failed_ = true;
    }
}

Md5Digest::~Md5Digest()
{
    if (hash_)
        CryptDestroyHash(hash_);
    if (provider_)
        CryptReleaseContext(provider_, 0);
}

bool Md5Digest::Update(const void* bytes, int32_t count)
{
    if (failed_ || !hash_ || count < 0)
        return false;
    // An empty piece succeeds without calling the service.
    if (count == 0)
        return true;
    if (!CryptHashData(hash_, static_cast<const BYTE*>(bytes), static_cast<DWORD>(count), 0))
        failed_ = true;
    return !failed_;
}

bool Md5Digest::Finish(uint8_t digestOut[16])
{
    if (failed_ || !hash_)
        return false;
    DWORD size = 16;
    const bool done = CryptGetHashParam(hash_, HP_HASHVAL, digestOut, &size, 0) && size == 16;
    // A finished CryptoAPI hash accepts no more data; mark it spent.
    failed_ = true;
    return done;
}

WideString Md5Digest::Hex(const void* bytes, int32_t count)
{
    Md5Digest digest;
    return digest.Update(bytes, count) ? digest.FinishHex() : WideString();
}

WideString Md5Digest::FinishHex()
{
    uint8_t value[16];
    if (!Finish(value))
        return WideString();
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", value[i]);
    return WideString(text);
}

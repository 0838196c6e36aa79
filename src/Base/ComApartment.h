#pragma once
// Scope guard for a thread's COM apartment: CoInitialize on construction,
// CoUninitialize on destruction when the initialisation succeeded.

#include <objbase.h>

class ComApartment {
public:
    ComApartment() : result_(CoInitialize(nullptr)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool IsInitialized() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

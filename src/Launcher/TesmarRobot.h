#pragma once
// The interface between the launcher and a recorder's viewer module (a DLL).
//
// Modules are built by recorder makers with Microsoft's compiler for 32-bit
// Windows, so these classes must keep that compiler's object layout: virtual
// operations only, in exactly this slot order, each taking the object as a
// hidden first argument with the default member calling convention
// (thiscall on x86, which mingw's g++ also uses for member functions), one-
// byte bool, UTF-16 text, no overloaded virtual names, and no virtual
// destructor except the one in the last slot of TesmarRobotRequest (g++
// gives a virtual destructor two slots, harmless only in last place).
// Window handles cross the boundary as 4-byte values (handles are 32-bit
// significant on 64-bit Windows too).

#include <cstdint>

class TesmarRobotParam {
public:
    // Copies into the caller's buffers (no lengths: the module supplies room
    // for a host name, a user name and a password). Always true.
    virtual bool GetLogin(wchar_t* host, int32_t* port, wchar_t* user, wchar_t* password) = 0;
    // True for kinds 0 and 1.
    virtual bool IsSupported(int32_t kind) = 0;
    // Copies the text of kind into buffer (room for 260 characters); false
    // when there is none.
    virtual bool GetString(int32_t kind, wchar_t* buffer) = 0;
    // length: capacity in bytes on entry; set to the size needed (and false
    // returned) when the buffer is too small.
    virtual bool GetValue(int32_t kind, uint32_t* length, void* buffer) = 0;

protected:
    ~TesmarRobotParam() = default;
};

class TesmarRobotCallback {
public:
    // The module is up and speaks language; any thread.
    virtual void OnModuleReady(const wchar_t* language) = 0;
    virtual bool IsSupported(int32_t feature) = 0;

protected:
    ~TesmarRobotCallback() = default;
};

class TesmarRobotRequest {
public:
    virtual void ToggleFullScreen() = 0;
    virtual void Reserved() = 0;
    // Never called by a module.
    virtual ~TesmarRobotRequest() = default;
};

class TesmarRobot {
public:
    // Blocks until the module ends: 0 normal end, 6 no permission, anything
    // else a failure.
    virtual int32_t Run(TesmarRobotParam* param, TesmarRobotCallback* callback, TesmarRobotRequest* request) = 0;
    // Show, OnSize and Quit may come from another thread while Run blocks;
    // Quit also after Run returned.
    virtual void Show(bool show) = 0;
    virtual void OnSize() = 0;
    virtual void Quit() = 0;
    // answerLength: capacity on entry, bytes written on return. True when
    // answer holds an answer of that length.
    virtual bool Request(int32_t requestLength, const uint8_t* request, int32_t* answerLength, uint8_t* answer) = 0;
    // The module frees the object; no call follows.
    virtual void Release() = 0;

protected:
    ~TesmarRobot() = default;
};

// The module's exports, found by these plain names.
extern "C" {
using DvrSdkVersionFunction = int32_t (*)();
using DvrSdkCreateTesmarRobotFunction = TesmarRobot* (*)();
}

constexpr const char* kDvrSdkVersionExport = "DVRSDK_Version";
constexpr const char* kDvrSdkCreateExport = "DVRSDK_CreateTesmarRobot";

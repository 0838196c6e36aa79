#pragma once
// What kvdiag's launcher commands run on: an environment over the program's
// data folders (or others, with --data) and a launcher without a worker
// thread, hosted in a plain window of kvdiag's own.

#include <windows.h>

#include <vector>

#include "DataFolders.h"
#include "IEnv.h"
#include "Robot.h"

class DiagEnv : public Tesmar::Kavrilone::IEnv {
public:
    // dataRoot: empty for the program's own folders.
    explicit DiagEnv(const WideString& dataRoot);

    bool IsSupported(int32_t kind) override { return kind >= 0 && kind <= 2; }
    WideString& GetFolder(WideString& out, int32_t kind) override;
    // kvdiag prints error codes, not texts: a text is its ID.
    WideString& GetText(WideString& out, const WideString& language, const WideString& id) override;
    ByteBlock& GetResource(ByteBlock& out, const WideString& name) override;

private:
    Tesmar::Kavrilone::DataFolders folders_;
};

class DiagRobot : public Tesmar::Kavrilone::Robot {
public:
    DiagRobot(Tesmar::Kavrilone::IEnv* env, HWND window);

    void Create(int, int, int, int, TesmarRobotRequest*) override {}
    void Reconnect() override {}
    void Move(int, int, int, int) override {}
    void Show(bool) override {}
    void Close() override {}

    const std::vector<Tesmar::Kavrilone::LaunchError>& Errors() const { return errors_; }

protected:
    HWND MainWindowHandle() const override { return window_; }
    HWND LauncherWindowHandle() const override { return window_; }
    bool IsShown() const override { return window_ != nullptr; }

private:
    static void OnError(void* context, Robot* robot, Tesmar::Kavrilone::LaunchError* error);

    HWND window_;
    std::vector<Tesmar::Kavrilone::LaunchError> errors_;
};

// Options after the positional arguments: "--name value" pairs.
class DiagOptions {
public:
    DiagOptions(const WideStringList& args, size_t positional);
    bool Has(const wchar_t* name) const;
    WideString Get(const wchar_t* name) const;
    // Unknown options or a missing value.
    bool IsValid() const { return valid_; }

private:
    std::vector<std::pair<WideString, WideString>> pairs_;
    bool valid_ = true;
};

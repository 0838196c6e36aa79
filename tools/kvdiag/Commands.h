#pragma once
// The kvdiag commands. Each takes the arguments after its name and returns
// the process exit code (0 on success).

#include "WideString.h"

int RunVersion(const WideStringList& args);
int RunPack(const WideStringList& args);
int RunUnpack(const WideStringList& args);
int RunXml(const WideStringList& args);
int RunText(const WideStringList& args);
int RunFetch(const WideStringList& args);
int RunBrief(const WideStringList& args);
int RunManifest(const WideStringList& args);
int RunAttempt(const WideStringList& args);

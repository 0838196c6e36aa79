/*
 * Copies a named resource of type FILE out of a module into a ByteBlock. The block is left empty
 * when the resource is missing, fails to load, is empty or is larger than the int32 range.
 */
#include "BuiltInFile.h"

namespace Tesmar::Kavrilone {

ByteBlock& ReadBuiltInFile(HMODULE module, const WideString& name, ByteBlock& out)
{
    out.Clear();
    HRSRC resource = FindResourceW(module, name.Text(), L"FILE");
    if (!resource)
        return out;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, resource);
    if (bytes && size > 0 && size <= 0x7FFFFFFF)
        out.Assign(bytes, static_cast<int32_t>(size));
    return out;
}

} // namespace Tesmar::Kavrilone

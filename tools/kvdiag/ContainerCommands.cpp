// kvdiag pack <xml-file> <container-file>
// kvdiag unpack <container-file> <out-file>

#include "Commands.h"
#include "CompressedContainer.h"
#include "FileIo.h"
#include "Output.h"

// Copies the input file into a ByteBuffer and writes it as a compressed container. It then reads
// the new file back only to print its size next to the input size.
int RunPack(const WideStringList& args)
{
    if (args.size() != 2)
        return Fail(L"usage: kvdiag pack <xml-file> <container-file>");
    ByteBlock input;
    if (!ReadWholeFile(args[0], input))
        return Fail(WideString(L"cannot read ").Concat(args[0]));
    ByteBuffer buffer;
    buffer.Reserve(input.Length());
    buffer.Write(input.Bytes(), input.Length());
    if (!WriteCompressedFile(buffer, args[1]))
        return Fail(WideString(L"cannot write a container for ").Concat(args[0]));
    ByteBlock written;
    ReadWholeFile(args[1], written);
    PrintFact("uncompressed", input.Length());
    PrintFact("container", written.Length());
    return 0;
}

// Decodes the whole container in memory, then replaces the output file with the decoded bytes. It
// prints only the decoded length.
int RunUnpack(const WideStringList& args)
{
    if (args.size() != 2)
        return Fail(L"usage: kvdiag unpack <container-file> <out-file>");
    ByteBlock container;
    if (!ReadWholeFile(args[0], container))
        return Fail(WideString(L"cannot read ").Concat(args[0]));
    ByteBuffer output;
    if (!DecodeCompressed(container.Bytes(), container.Length(), output))
        return Fail(WideString(L"not a valid container: ").Concat(args[0]));
    if (!ReplaceWholeFile(args[1], output.Length(), output.Data()))
        return Fail(WideString(L"cannot write ").Concat(args[1]));
    PrintFact("uncompressed", output.Length());
    return 0;
}

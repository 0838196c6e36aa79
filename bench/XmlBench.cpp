// XmlBench <folder>: documents per second for parsing into the XML tree
// (LoadBuffer) and writing it back (SaveBuffer), for a 200 KiB preference
// file and a 1 KiB WS-Discovery datagram. Both documents are written to
// <folder> first, so that bench/xml_bench.py measures Python's
// xml.etree on the very same bytes in the same run (bench/xml-bench.sh).
//
// Output: one "xml-bench msxml <document> <operation> <docs/s>" line per
// figure, and "xml-bench parser-only ..." for MSXML's load alone, without
// building the tree.

#include <windows.h>
#include <msxml2.h>

#include <cstdio>
#include <string>

#include "ByteBuffer.h"
#include "ComApartment.h"
#include "ComPtr.h"
#include "FileIo.h"
#include "SampleHistory.h"
#include "StructuredStorageStream.h"
#include "XDocument.h"

using Tesmar::XDocument;

namespace {

// A ProbeMatches answer as a recorder sends it: SOAP 1.2 envelope,
// WS-Addressing headers, one match with types, scopes and addresses.
std::string MakeDatagram()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" xmlns:dn=\"http://www.tesmar.com/dvr\">"
           "<s:Header>"
           "<a:MessageID>uuid:6f7c1a9e-3b2d-4c55-9a0e-0d1f2e3c4b5a</a:MessageID>"
           "<a:RelatesTo>uuid:0a6dc791-2be6-4991-9af1-454778a1917a</a:RelatesTo>"
           "<a:To s:mustUnderstand=\"true\">http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>"
           "<a:Action s:mustUnderstand=\"true\">http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>"
           "<d:AppSequence InstanceId=\"1734339021\" MessageNumber=\"17\"/>"
           "</s:Header>"
           "<s:Body><d:ProbeMatches><d:ProbeMatch>"
           "<a:EndpointReference><a:Address>urn:uuid:1b4e28ba-2fa1-11d2-883f-0016d3cca427</a:Address>"
           "</a:EndpointReference>"
           "<d:Types>dn:DVR</d:Types>"
           "<d:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/DVR-0042 "
           "onvif://www.onvif.org/location/country/taiwan onvif://www.onvif.org/hardware/NVR-16</d:Scopes>"
           "<d:XAddrs>http://192.168.1.64:80/onvif/device_service</d:XAddrs>"
           "<d:MetadataVersion>3</d:MetadataVersion>"
           "</d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>";
}

const CLSID kClsidDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};

// The parser alone, without building the tree: what the conversion adds
// shows against it.
bool ParseWithMsxmlOnly(ByteBuffer& input)
{
    ComPtr<IXMLDOMDocument> document;
    if (FAILED(CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(document.Receive()))))
        return false;
    document->put_async(VARIANT_FALSE);
    Tesmar::StructuredStorageStream stream(&input);
    VARIANT source;
    VariantInit(&source);
    V_VT(&source) = VT_UNKNOWN;
    V_UNKNOWN(&source) = &stream;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    return document->load(source, &loaded) == S_OK && loaded == VARIANT_TRUE;
}

struct Rate {
    double documentsPerSecond = 0;
    bool ok = true;
};

// Repeats work until at least minimumMs have passed (and at least 5 times).
template <class Work>
Rate Measure(int minimumMs, Work work)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    Rate rate;
    long long runs = 0;
    double elapsedMs = 0;
    do {
        if (!work())
            rate.ok = false;
        ++runs;
        QueryPerformanceCounter(&now);
        elapsedMs = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
    } while (elapsedMs < minimumMs || runs < 5);
    rate.documentsPerSecond = runs * 1000.0 / elapsedMs;
    return rate;
}

bool Run(const char* name, const std::string& text, int minimumMs)
{
    ByteBuffer input;
    input.Write(text.data(), static_cast<int32_t>(text.size()));

    const Rate parse = Measure(minimumMs, [&] {
        input.Seek(0, 0);
        XDocument document;
        return document.LoadBuffer(input);
    });

    const Rate parserOnly = Measure(minimumMs, [&] {
        input.Seek(0, 0);
        return ParseWithMsxmlOnly(input);
    });

    XDocument loaded;
    input.Seek(0, 0);
    if (!loaded.LoadBuffer(input))
        return false;
    const Rate serialise = Measure(minimumMs, [&] {
        ByteBuffer output;
        return loaded.SaveBuffer(output);
    });

    const Rate roundTrip = Measure(minimumMs, [&] {
        input.Seek(0, 0);
        XDocument document;
        ByteBuffer output;
        return document.LoadBuffer(input) && document.SaveBuffer(output);
    });

    printf("xml-bench msxml %s parse %.1f\n", name, parse.documentsPerSecond);
    printf("xml-bench parser-only %s parse %.1f\n", name, parserOnly.documentsPerSecond);
    printf("xml-bench msxml %s serialise %.1f\n", name, serialise.documentsPerSecond);
    printf("xml-bench msxml %s round-trip %.1f\n", name, roundTrip.documentsPerSecond);
    return parse.ok && parserOnly.ok && serialise.ok && roundTrip.ok;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: XmlBench <folder for the sample documents>\n");
        return 2;
    }
    ComApartment apartment;
    const std::string preference = MakeSampleHistory(1000);
    const std::string datagram = MakeDatagram();
    const WideString folder(argv[1]);
    if (!WriteWholeFile(JoinPath(folder, L"preference.xml"), static_cast<int32_t>(preference.size()), preference.data())
        || !WriteWholeFile(JoinPath(folder, L"datagram.xml"), static_cast<int32_t>(datagram.size()), datagram.data())) {
        fprintf(stderr, "XmlBench: cannot write the sample documents\n");
        return 1;
    }
    printf("xml-bench size preference %zu\n", preference.size());
    printf("xml-bench size datagram %zu\n", datagram.size());
    fflush(stdout);
    const bool ok = Run("preference", preference, 3000) && Run("datagram", datagram, 2000);
    if (!ok) {
        fprintf(stderr, "XmlBench: a load or save failed\n");
        return 1;
    }
    return 0;
}

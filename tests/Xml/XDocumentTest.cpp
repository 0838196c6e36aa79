// Parsing into the tree and writing it back, through the real MSXML 3.0.

#include "XDocument.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ComApartment.h"
#include "FileIo.h"
#include "TempFolder.h"
#include "XmlTestSupport.h"

using namespace Tesmar;
using XmlTest::CompareTrees;
using XmlTest::LoadBytes;
using XmlTest::RestatedDefaults;
using XmlTest::SaveBytes;

namespace {

// Namespace URIs that the expected XName values below are built from. A lookup matches only when
// they equal the URIs in the parsed text character for character.
const wchar_t* const kSoap = L"http://www.w3.org/2003/05/soap-envelope";
const wchar_t* const kAddressing = L"http://schemas.xmlsoap.org/ws/2004/08/addressing";
const wchar_t* const kDiscovery = L"http://schemas.xmlsoap.org/ws/2005/04/discovery";

// Each test runs with a COM apartment held by the fixture. Every load and save here goes through
// MSXML, which needs COM on the calling thread; the last test in this file shows both calls
// failing without it.
class XDocumentTest : public ::testing::Test {
protected:
    // Stops the test before its body runs when the apartment could not be set up, so a COM failure
    // is not reported as a parsing fault.
    void SetUp() override { ASSERT_TRUE(apartment_.IsInitialized()); }

    // Saves, reloads and checks that the reloaded tree equals the first.
    static void ExpectRoundTrip(const XDocument& document, RestatedDefaults restated = RestatedDefaults::Forbidden)
    {
        const std::string saved = SaveBytes(document);
        // An empty result means the save failed. Without this check the reload below would report
        // a parse error instead.
        ASSERT_FALSE(saved.empty());
        XDocument reloaded;
        // Every failure message carries the saved bytes, so the text that did not compare is
        // visible in the log.
        ASSERT_TRUE(LoadBytes(reloaded, saved)) << saved;
        // CompareTrees returns an empty string when the trees match, otherwise a description of
        // the difference. The restated mode decides whether default xmlns attributes added by the
        // writer count as differences.
        EXPECT_EQ("", CompareTrees(document, reloaded, restated)) << saved;
        // Declaration fields are not nodes, so the tree comparison misses them and they are
        // checked here on their own.
        EXPECT_EQ(document.Declaration().standalone.present, reloaded.Declaration().standalone.present);
        EXPECT_TRUE(document.Declaration().encoding.value.Equals(reloaded.Declaration().encoding.value));
        // A second trip changes nothing at all.
        XDocument again;
        // The second save starts from the reloaded tree, which already holds any declarations the
        // writer restated. It is compared without passing a mode, so the writer's output must be
        // stable after one trip.
        ASSERT_TRUE(LoadBytes(again, SaveBytes(reloaded)));
        EXPECT_EQ("", CompareTrees(reloaded, again)) << SaveBytes(reloaded);
    }

private:
    ComApartment apartment_;
};

// Returns null instead of reading past the end, so a tree with too few attributes fails a check
// rather than crashing; callers still assert the count first.
const XAttribute* AttributeAt(const XElement* element, size_t index)
{
    return index < element->Attributes().size() ? element->Attributes()[index] : nullptr;
}

} // namespace

TEST_F(XDocumentTest, SoapDatagramLoadsIntoNamespacedTree)
{
    // A WS-Discovery Probe with three prefixed namespaces on the envelope, a SOAP-namespaced
    // attribute and a QName value whose prefix is declared on its own element.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"\n"
        "    xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\"\n"
        "    xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">\n"
        "  <s:Header>\n"
        "    <a:Action s:mustUnderstand=\"true\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>\n"
        "    <a:MessageID>uuid:0a6dc791-2be6-4991-9af1-454778a1917a</a:MessageID>\n"
        "  </s:Header>\n"
        "  <s:Body><d:Probe><d:Types xmlns:dn=\"urn:dvr\">dn:DVR</d:Types></d:Probe></s:Body>\n"
        "</s:Envelope>\n";
    XDocument document;
    ASSERT_TRUE(LoadBytes(document, text));

    // Root returns the document's element child, here the Envelope.
    XElement* envelope = document.Root();
    ASSERT_NE(nullptr, envelope);
    EXPECT_TRUE(envelope->Name().Equals(XName(L"Envelope", kSoap)));
    // All three attributes are the xmlns declarations, kept in document order. Each is named by
    // its prefix in XmlnsNamespace, so index 0 is s and index 2 is d.
    ASSERT_EQ(3u, envelope->Attributes().size());
    EXPECT_TRUE(AttributeAt(envelope, 0)->Name().Equals(XName(L"s", XmlnsNamespace)));
    EXPECT_STREQ(kSoap, AttributeAt(envelope, 0)->Value().Text());
    EXPECT_TRUE(AttributeAt(envelope, 2)->Name().Equals(XName(L"d", XmlnsNamespace)));

    // Indentation between elements leaves no text nodes.
    ASSERT_EQ(2u, envelope->Children().size());
    // Element matches local name and namespace URI together; the prefix used in the text plays no
    // part.
    XElement* header = envelope->Element(XName(L"Header", kSoap));
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(2u, header->Children().size());
    XElement* action = header->Element(XName(L"Action", kAddressing));
    ASSERT_NE(nullptr, action);
    EXPECT_STREQ(L"http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe", action->Value().Text());
    // The s prefix puts mustUnderstand in the SOAP namespace, so only the qualified lookup finds
    // it and the plain-name lookup below returns null.
    ASSERT_NE(nullptr, action->Attribute(XName(L"mustUnderstand", kSoap)));
    EXPECT_STREQ(L"true", action->Attribute(XName(L"mustUnderstand", kSoap))->Value().Text());
    EXPECT_EQ(nullptr, action->Attribute(L"mustUnderstand"));

    // Walks Body, Probe and Types by their qualified names. Types carries its own dn declaration,
    // which ResolveName needs.
    XElement* types = envelope->Element(XName(L"Body", kSoap))->Element(XName(L"Probe", kDiscovery))->Element(
        XName(L"Types", kDiscovery));
    ASSERT_NE(nullptr, types);
    XName type;
    // The element's value "dn:DVR" is a QName. ResolveName looks up dn starting at Types, where
    // urn:dvr is declared, and fills type with local name DVR.
    ASSERT_TRUE(types->ResolveName(types->Value(), type));
    EXPECT_TRUE(type.Equals(XName(L"DVR", L"urn:dvr")));

    // Forbidden mode fits here because every namespace in this document has a prefix in scope, so
    // the writer has no default declaration to restate.
    ExpectRoundTrip(document);
}

TEST_F(XDocumentTest, DefaultNamespaceBecomesTheNameAndAnXmlnsAttribute)
{
    XDocument document;
    // Root declares a default namespace that Child inherits. Other uses a prefix declared on
    // itself.
    ASSERT_TRUE(LoadBytes(document, "<Root xmlns=\"urn:default\" Id=\"7\"><Child>x</Child><p:Other "
                                    "xmlns:p=\"urn:p\"/></Root>"));
    XElement* root = document.Root();
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->Name().Equals(XName(L"Root", L"urn:default")));
    // The default declaration is stored as an attribute named xmlns in no namespace. Prefixed
    // declarations are stored in XmlnsNamespace instead.
    const XAttribute* declaration = root->Attribute(L"xmlns");
    ASSERT_NE(nullptr, declaration) << "the default declaration is an attribute in no namespace";
    EXPECT_STREQ(L"urn:default", declaration->Value().Text());
    EXPECT_STREQ(L"7", root->Attribute(L"Id")->Value().Text());
    // Exactly xmlns and Id: the default declaration is not duplicated into a second form.
    EXPECT_EQ(2u, root->Attributes().size());
    XElement* child = root->Element(XName(L"Child", L"urn:default"));
    ASSERT_NE(nullptr, child);
    // A plain-name lookup misses Child because Child inherited urn:default.
    EXPECT_EQ(nullptr, root->Element(L"Child"));
    // An inherited namespace adds no declaration to the child itself.
    EXPECT_TRUE(child->Attributes().empty());
    ASSERT_NE(nullptr, root->Element(XName(L"Other", L"urn:p")));

    // Written back without a prefix and with one xmlns attribute on the
    // root; the child, whose namespace has no prefix in scope, restates it.
    const std::string saved = SaveBytes(document);
    // The root is written with its bare name, and no ":Root" shows no prefix was made up for it.
    EXPECT_NE(std::string::npos, saved.find("<Root ")) << saved;
    EXPECT_EQ(std::string::npos, saved.find(":Root")) << saved;
    XDocument reloaded;
    ASSERT_TRUE(LoadBytes(reloaded, saved)) << saved;
    ASSERT_NE(nullptr, reloaded.Root());
    // Counts the root's attributes whose local name is xmlns, whatever their namespace. One means
    // the default namespace is declared once on the root.
    size_t declarations = 0;
    for (const XAttribute* attribute : reloaded.Root()->Attributes())
        declarations += attribute->Name().LocalName().Equals(L"xmlns") ? 1 : 0;
    EXPECT_EQ(1u, declarations) << saved;
    // Allowed lets the xmlns attributes the writer restated on children pass the comparison.
    ExpectRoundTrip(document, RestatedDefaults::Allowed);

    // A child that undeclares the default namespace is in no namespace and
    // keeps its empty declaration.
    XDocument undeclared;
    // b sets xmlns to empty, so b and its child c are in no namespace and plain names find both.
    ASSERT_TRUE(LoadBytes(undeclared, "<a xmlns=\"urn:a\"><b xmlns=\"\"><c/></b></a>"));
    XElement* b = undeclared.Root()->Element(L"b");
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, b->Attribute(L"xmlns"));
    // The undeclaration stays as an attribute whose value is empty.
    EXPECT_TRUE(b->Attribute(L"xmlns")->Value().IsEmpty());
    ASSERT_NE(nullptr, b->Element(L"c"));
    ExpectRoundTrip(undeclared, RestatedDefaults::Allowed);
}

TEST_F(XDocumentTest, ElementsWithDeclarationsOnlyKeepThemAll)
{
    // Elements whose attributes are all namespace declarations, with and
    // without a default one among them.
    XDocument document;
    // The root has a default declaration and two prefixed ones. x and y each hold only prefixed
    // declarations that no name in the document uses.
    ASSERT_TRUE(LoadBytes(document, "<r xmlns=\"urn:r\" xmlns:p=\"urn:p\" xmlns:q=\"urn:q\"><p:x xmlns:z=\"urn:z\"/>"
                                    "<q:y xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"/></r>"));
    XElement* root = document.Root();
    ASSERT_NE(nullptr, root);
    // All three declarations stay as attributes, the default one included.
    ASSERT_EQ(3u, root->Attributes().size());
    WideString uri;
    // Each prefix resolves from the root's own attributes. The expected URI is "urn:" plus the
    // prefix, so p gives urn:p and q gives urn:q.
    for (const wchar_t* prefix : {L"p", L"q"}) {
        ASSERT_TRUE(root->LookupNamespace(prefix, uri)) << prefix;
        EXPECT_STREQ((std::wstring(L"urn:") + prefix).c_str(), uri.Text());
    }
    ASSERT_NE(nullptr, root->Attribute(L"xmlns"));
    EXPECT_STREQ(L"urn:r", root->Attribute(L"xmlns")->Value().Text());
    XElement* x = root->Element(XName(L"x", L"urn:p"));
    ASSERT_NE(nullptr, x);
    ASSERT_EQ(1u, x->Attributes().size());
    // The unused z declaration is kept as the element's only attribute.
    EXPECT_TRUE(x->Attributes()[0]->Name().Equals(XName(L"z", XmlnsNamespace)));
    XElement* y = root->Element(XName(L"y", L"urn:q"));
    ASSERT_NE(nullptr, y);
    // Both of y's declarations are kept, in document order.
    ASSERT_EQ(2u, y->Attributes().size());
    EXPECT_TRUE(y->Attributes()[0]->Name().Equals(XName(L"a", XmlnsNamespace)));
    EXPECT_TRUE(y->Attributes()[1]->Name().Equals(XName(L"b", XmlnsNamespace)));
    ExpectRoundTrip(document, RestatedDefaults::Allowed);
}

TEST_F(XDocumentTest, DefaultDeclarationOnAPrefixedElementIsKept)
{
    XDocument document;
    // The default namespace value contains an escaped ampersand. The stored attribute holds it
    // unescaped, and Body's namespace is that same unescaped URI.
    ASSERT_TRUE(LoadBytes(document, "<s:Envelope xmlns:s=\"urn:s\" xmlns=\"urn:inner &amp; more\"><Body/></s:Envelope>"));
    XElement* root = document.Root();
    ASSERT_NE(nullptr, root);
    // The prefixed root stays in urn:s even though a default namespace is declared on it.
    EXPECT_TRUE(root->Name().Equals(XName(L"Envelope", L"urn:s")));
    ASSERT_NE(nullptr, root->Attribute(L"xmlns"));
    EXPECT_STREQ(L"urn:inner & more", root->Attribute(L"xmlns")->Value().Text());
    ASSERT_NE(nullptr, root->Element(XName(L"Body", L"urn:inner & more")));
    ExpectRoundTrip(document, RestatedDefaults::Allowed);
}

TEST_F(XDocumentTest, PrefixDeclaredLaterOnTheSameElementResolves)
{
    XDocument document;
    // p:first comes before xmlns:p on the same element. It still resolves, because a declaration
    // applies to its whole element wherever it stands among the attributes.
    ASSERT_TRUE(LoadBytes(document, "<r p:first=\"1\" plain=\"2\" xml:lang=\"ja\" xmlns:p=\"urn:p\"/>"));
    XElement* root = document.Root();
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(4u, root->Attributes().size());
    // Document order, whatever order the names resolved in.
    EXPECT_TRUE(AttributeAt(root, 0)->Name().Equals(XName(L"first", L"urn:p")));
    EXPECT_STREQ(L"1", AttributeAt(root, 0)->Value().Text());
    // An unprefixed attribute is in no namespace, not in its element's namespace.
    EXPECT_TRUE(AttributeAt(root, 1)->Name().Equals(XName(L"plain", L"")));
    EXPECT_TRUE(AttributeAt(root, 2)->Name().Equals(XName(L"lang", XmlNamespace))) << "xml needs no declaration";
    EXPECT_STREQ(L"ja", AttributeAt(root, 2)->Value().Text());
    // The declaration keeps its place as the last attribute.
    EXPECT_TRUE(AttributeAt(root, 3)->Name().Equals(XName(L"p", XmlnsNamespace)));
    EXPECT_STREQ(L"urn:p", AttributeAt(root, 3)->Value().Text());
    ExpectRoundTrip(document);
}

TEST_F(XDocumentTest, DeclarationFieldsLoadAndSave)
{
    struct Case {
        const char* text;
        const wchar_t* version;
        const wchar_t* encoding;
        const wchar_t* standalone;  // null: absent
    };
    // A document with no declaration still reports 1.0 and UTF-8, the defaults of a new document.
    // The encoding keeps the case it was written in, as the utf-8 row shows.
    const Case cases[] = {
        {"<a/>", L"1.0", L"UTF-8", nullptr},
        {"<?xml version=\"1.0\"?><a/>", L"1.0", L"UTF-8", nullptr},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>", L"1.0", L"UTF-8", L"yes"},
        {"<?xml version='1.0' encoding='utf-8' standalone='no' ?>\n<a/>", L"1.0", L"utf-8", L"no"},
    };
    for (const Case& c : cases) {
        XDocument document;
        ASSERT_TRUE(LoadBytes(document, c.text)) << c.text;
        const XDeclaration& declaration = document.Declaration();
        // Version and encoding are always present after a load, whether or not the text declared
        // them.
        EXPECT_TRUE(declaration.version.present) << c.text;
        EXPECT_STREQ(c.version, declaration.version.value.Text()) << c.text;
        EXPECT_TRUE(declaration.encoding.present) << c.text;
        EXPECT_STREQ(c.encoding, declaration.encoding.value.Text()) << c.text;
        EXPECT_EQ(c.standalone != nullptr, declaration.standalone.present) << c.text;
        if (c.standalone) {
            EXPECT_STREQ(c.standalone, declaration.standalone.value.Text()) << c.text;
        }
        // Only the root element is a child, whatever form the declaration took.
        ASSERT_EQ(1u, document.Children().size()) << "the declaration is no node";

        const std::string saved = SaveBytes(document);
        // Every save begins at offset 0 with a version 1.0 declaration, even when the loaded text
        // had none.
        EXPECT_EQ(0u, saved.find("<?xml version=\"1.0\"")) << saved;
        // standalone is written only when it was present in the loaded text.
        EXPECT_EQ(c.standalone != nullptr, saved.find("standalone=") != std::string::npos) << saved;
        XDocument reloaded;
        ASSERT_TRUE(LoadBytes(reloaded, saved)) << saved;
        // Presence of standalone survives a save and reload, so the writer does not add a default
        // value.
        EXPECT_EQ(c.standalone != nullptr, reloaded.Declaration().standalone.present) << saved;
    }
}

TEST_F(XDocumentTest, TextCDataAndOtherNodes)
{
    // U+FEFF at the start of the CDATA section, as UTF-8 bytes.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- a comment --><?other instruction?>"
        "<Text><Text ID=\"ID_ERR_RETRY_1\">( </Text><Text ID=\"ID_ERR_RETRY_2\"> attempts remaining)</Text>"
        "<Data><![CDATA[\xEF\xBB\xBF<raw> & ]]></Data><Mixed>a&lt;&amp;&#x65E5;&#x1F600;</Mixed>"
        "<Split>a<!-- gone --><?pi x?>b</Split>\r\n\t<Blanks> \xE6\xAC\xA1) </Blanks><Empty> \n </Empty></Text>";
    XDocument document;
    ASSERT_TRUE(LoadBytes(document, text));
    // The comment, the processing instruction and the leading byte-order mark add no children to
    // the document.
    ASSERT_EQ(1u, document.Children().size());
    XElement* root = document.Root();
    // Elements searches direct children only, so the root, itself named Text, is not among the two
    // results.
    const std::vector<XElement*> entries = root->Elements(L"Text");
    ASSERT_EQ(2u, entries.size());
    EXPECT_STREQ(L"( ", entries[0]->Value().Text()) << "blanks at the ends of text are kept";
    EXPECT_STREQ(L" attempts remaining)", entries[1]->Value().Text());

    // The Data element holds a CDATA section whose source begins with a byte-order mark.
    XElement* data = root->Element(L"Data");
    ASSERT_EQ(1u, data->Children().size());
    ASSERT_EQ(NodeCData, data->Children()[0]->Kind());
    // The mark at the start of the section is gone because XCData drops one leading U+FEFF. The
    // markup-like text inside is kept as it was, not parsed.
    EXPECT_STREQ(L"<raw> & ", static_cast<XText*>(data->Children()[0])->Value().Text());
    // Value joins text children only, so an element holding nothing but CDATA has an empty value.
    EXPECT_TRUE(data->Value().IsEmpty());

    // Entity and character references are decoded. The reference above the first plane becomes a
    // surrogate pair in the 16-bit string.
    EXPECT_STREQ(L"a<&\x65E5\xD83D\xDE00", root->Element(L"Mixed")->Value().Text());
    EXPECT_STREQ(L" \x6B21) ", root->Element(L"Blanks")->Value().Text()) << "blanks before other scripts too";
    EXPECT_TRUE(root->Element(L"Empty")->Children().empty()) << "white space alone is no text";

    // A comment or instruction inside text leaves two text nodes, which
    // come back as one once written.
    XElement* split = root->Element(L"Split");
    // The comment and instruction inside Split are not kept as children, but they leave the text
    // split into the nodes "a" and "b".
    ASSERT_EQ(2u, split->Children().size());
    EXPECT_STREQ(L"ab", split->Value().Text());
    // Replaces both text nodes with one, so the tree matches what a reload produces and the
    // Forbidden comparison can pass.
    split->SetValue(L"ab");
    ExpectRoundTrip(document);
}

TEST_F(XDocumentTest, BuiltTreeWritesNamespacesThatReloadEqual)
{
    XDocument document;
    // Set marks standalone present, so the writer must emit it.
    document.Declaration().standalone.Set(L"yes");
    // Add returns the node it was given, with its own type, so building can chain.
    XElement* envelope = document.Add(new XElement(XName(L"Envelope", kSoap)));
    // Prefix declarations are added as attributes in XmlnsNamespace, the same form a parse
    // produces.
    envelope->SetAttribute(XName(L"s", XmlnsNamespace), kSoap);
    envelope->SetAttribute(XName(L"d", XmlnsNamespace), kDiscovery);
    XElement* body = envelope->Add(new XElement(XName(L"Body", kSoap)));
    XElement* match = body->Add(new XElement(XName(L"ProbeMatch", kDiscovery)));
    // The xml prefix is built in and needs no declaration.
    match->SetAttribute(XName(L"lang", XmlNamespace), L"en");
    // The integer overload stores the decimal text "3".
    match->SetAttribute(L"Count", 3);
    // A namespace with no prefix in scope: written with an xmlns attribute
    // on this element and on each child in the same namespace.
    XElement* vendor = match->Add(new XElement(XName(L"Vendor", L"urn:vendor")));
    // The value holds an ampersand and angle brackets, which must be escaped on save for the tree
    // to reload equal.
    vendor->Add(new XElement(XName(L"Model", L"urn:vendor")))->SetValue(L"A&B <1>");
    // CDATA content holding brackets, but not the sequence that closes a section.
    vendor->Add(new XElement(XName(L"Serial", L"urn:vendor")))->Add(new XCData(L"]x["));
    // A no-namespace element inside namespaced ones. Its blanks at both ends must survive the
    // trip.
    match->Add(new XElement(L"Plain"))->SetValue(L" spaced ");

    const std::string saved = SaveBytes(document);
    XDocument reloaded;
    ASSERT_TRUE(LoadBytes(reloaded, saved)) << saved;
    // Allowed because the reloaded tree has xmlns attributes on Vendor and Model that the built
    // tree never had.
    EXPECT_EQ("", CompareTrees(document, reloaded, RestatedDefaults::Allowed)) << saved;
    XElement* reloadedVendor = reloaded.Root()
                                   ->Element(XName(L"Body", kSoap))
                                   ->Element(XName(L"ProbeMatch", kDiscovery))
                                   ->Element(XName(L"Vendor", L"urn:vendor"));
    ASSERT_NE(nullptr, reloadedVendor) << saved;
    // Both Vendor and its child Model must carry xmlns="urn:vendor" after the reload.
    for (const XElement* element : {reloadedVendor, reloadedVendor->Element(XName(L"Model", L"urn:vendor"))}) {
        ASSERT_NE(nullptr, element) << saved;
        ASSERT_NE(nullptr, element->Attribute(L"xmlns")) << saved;
        EXPECT_STREQ(L"urn:vendor", element->Attribute(L"xmlns")->Value().Text());
    }
    EXPECT_TRUE(reloaded.Declaration().standalone.present);
    // The reloaded tree already holds the restated declarations, so it round-trips in Forbidden
    // mode.
    ExpectRoundTrip(reloaded);
}

TEST_F(XDocumentTest, SaveBufferWritesAtThePosition)
{
    XDocument document;
    document.Add(new XElement(L"a"))->SetValue(L"\x65E5\x672C");
    ByteBuffer buffer;
    // Four marker bytes go first. SaveBuffer writes at the buffer's current position, after them,
    // and leaves earlier bytes untouched.
    buffer.Write("HEAD", 4);
    ASSERT_TRUE(document.SaveBuffer(buffer));
    // More than the marker's 4 bytes means something was written.
    ASSERT_GT(buffer.Length(), 4);
    EXPECT_EQ(0, memcmp(buffer.Data(), "HEAD", 4));
    // Everything after the marker is the saved document.
    const std::string saved(reinterpret_cast<const char*>(buffer.Data()) + 4, buffer.Length() - 4);
    EXPECT_NE(std::string::npos, saved.find("\xE6\x97\xA5\xE6\x9C\xAC")) << "written as UTF-8";

    // Loading reads from the position to the end.
    buffer.Seek(4, 0);
    XDocument reloaded;
    // LoadBuffer parses from the current position to the end, so the marker bytes before it are
    // not read.
    ASSERT_TRUE(reloaded.LoadBuffer(buffer));
    EXPECT_STREQ(L"\x65E5\x672C", reloaded.Root()->Value().Text());
}

TEST_F(XDocumentTest, Utf16DocumentsLoad)
{
    // The document opens with U+FEFF and declares UTF-16.
    const std::wstring text = L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"\x65E5\">\x672C</a>";
    // On Windows wchar_t is 16 bits, so the raw bytes of the wide string are UTF-16 little-endian
    // with a leading byte-order mark.
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    XDocument document;
    ASSERT_TRUE(LoadBytes(document, bytes));
    EXPECT_STREQ(L"\x672C", document.Root()->Value().Text());
    EXPECT_STREQ(L"\x65E5", document.Root()->Attribute(L"b")->Value().Text());
}

TEST_F(XDocumentTest, FilesLoadAndSaveWhole)
{
    TempFolder folder;
    // File gives a path inside the temporary folder.
    const WideString path = folder.File(L"Kavrilone.xml");
    XDocument document;
    XElement* root = document.Add(new XElement(L"Preference"));
    root->Add(new XElement(L"Connection"))->SetAttribute(L"Host", L"192.168.1.9");
    ASSERT_TRUE(document.SaveFile(path));

    XDocument loaded;
    ASSERT_TRUE(loaded.LoadFile(path));
    // A saved file reloads to an equal tree.
    EXPECT_EQ("", CompareTrees(document, loaded));

    XDocument missing;
    // Loading a file that does not exist fails and leaves the document empty.
    EXPECT_FALSE(missing.LoadFile(folder.File(L"absent.xml")));
    EXPECT_TRUE(missing.Children().empty());
    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(document.SaveFile(folder.File(L"no-such-folder\\x.xml")));

    // A damaged file fails and leaves the document as it was.
    ASSERT_TRUE(WriteWholeFile(path, 12, "<Preference>"));
    XDocument damaged;
    // The document has content before the load, so the check below can see whether a failed load
    // cleared it.
    damaged.Add(new XElement(L"Kept"));
    EXPECT_FALSE(damaged.LoadFile(path));
    ASSERT_EQ(1u, damaged.Children().size());
    EXPECT_TRUE(damaged.Root()->Name().Equals(XName(L"Kept", L"")));
}

// Text a document may not hold (a control character, U+FFFF, half a
// surrogate pair) would make the file unreadable: nothing is written, and
// the file already there stays.
TEST_F(XDocumentTest, CharactersNoDocumentMayHoldAreNotWritten)
{
    TempFolder folder;
    const WideString path = folder.File(L"Kavrilone.xml");
    XDocument good;
    good.Add(new XElement(L"Preference"))->SetAttribute(L"Name", L"Lobby");
    // A good file is saved first, so the test can later confirm no bad save replaced it.
    ASSERT_TRUE(good.SaveFile(path));

    // Each string has one bad code unit in a different place: inside the text, at the end, a high
    // surrogate with no low one after it, and a low surrogate on its own.
    const wchar_t* const bad[] = {L"Lo\x01" L"bby", L"Lobby\xFFFF", L"Lo\xD800" L"bby", L"\xDC00"};
    for (const wchar_t* value : bad) {
        // A printable form of the bad value for failure messages.
        const std::string what = testing::PrintToString(std::wstring(value));
        XDocument inAttribute;
        inAttribute.Add(new XElement(L"Preference"))->SetAttribute(L"Name", value);
        XDocument inText;
        inText.Add(new XElement(L"Preference"))->Add(new XText(value));
        XDocument inCData;
        inCData.Add(new XElement(L"Preference"))->Add(new XCData(value));
        // Each bad value is tried in an attribute, a text node and a CDATA section. Saving to a
        // buffer and to the file must both fail.
        for (const XDocument* document : {&inAttribute, &inText, &inCData}) {
            ByteBuffer buffer;
            EXPECT_FALSE(document->SaveBuffer(buffer)) << what;
            EXPECT_FALSE(document->SaveFile(path)) << what;
        }
    }
    XDocument kept;
    // The file still loads and holds the first document's value.
    ASSERT_TRUE(kept.LoadFile(path));
    EXPECT_STREQ(L"Lobby", kept.Root()->Attribute(WideString(L"Name"))->Value().Text());

    // Tabs, line ends and characters beyond the first plane are fine.
    XDocument fine;
    // Tab, CR LF and a surrogate pair are all allowed characters and must save.
    fine.Add(new XElement(L"Preference"))->SetAttribute(L"Name", L"a\tb\r\nc \xD83D\xDCF7");
    ByteBuffer buffer;
    EXPECT_TRUE(fine.SaveBuffer(buffer));
}

TEST_F(XDocumentTest, BadInputFailsCleanly)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool mayLoad;  // the parser decides; it must never crash
    };
    // The NUL is appended on its own because a std::string built from a string literal stops at
    // the first NUL.
    std::string withNul = "<a>before";
    withNul += '\0';
    withNul += "after</a>";
    // Cases with mayLoad true may load or fail; the checks after the load still apply to them.
    const Case cases[] = {
        {"empty", "", false},
        {"only a declaration", "<?xml version=\"1.0\"?>", false},
        {"only a byte-order mark", "\xEF\xBB\xBF", false},
        {"truncated", "<?xml version=\"1.0\"?><a><b attr=\"x", false},
        {"unclosed", "<a><b></b>", false},
        {"two roots", "<a/><b/>", false},
        {"undeclared prefix", "<p:a/>", false},
        // MSXML on Windows refuses it; Wine's parser drops the prefix.
        {"undeclared attribute prefix", "<a q:b=\"1\"/>", true},
        {"NUL inside text", withNul, false},
        {"text before the root", "text<a/>", false},
        {"wrong encoding declaration", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>", true},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-kavrilone\"?><a>x</a>", true},
        {"Latin-1 bytes declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xE9</a>", true},
    };
    for (const Case& c : cases) {
        XDocument document;
        const bool loaded = LoadBytes(document, c.bytes);
        if (!c.mayLoad) {
            EXPECT_FALSE(loaded) << c.name;
        }
        // Whatever the outcome, the document must be consistent: a successful load has a root, and
        // a failed one leaves no children.
        if (loaded) {
            EXPECT_NE(nullptr, document.Root()) << c.name;
        } else {
            EXPECT_TRUE(document.Children().empty()) << c.name;
        }
    }
}

TEST_F(XDocumentTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Builds depth start tags followed by depth end tags. Each level costs 7 bytes, "<a>" plus
    // "</a>", which is what the reserve allows for.
    auto nested = [](size_t depth) {
        std::string text;
        text.reserve(depth * 7);
        for (size_t i = 0; i < depth; ++i)
            text += "<a>";
        for (size_t i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    XDocument shallow;
    // Two hundred levels are within the depth limit.
    ASSERT_TRUE(LoadBytes(shallow, nested(200)));
    const XContainer* level = &shallow;
    int depth = 0;
    // Follows Root down from the document until it returns null, counting one level per element.
    while (const XElement* next = level->Root()) {
        level = next;
        ++depth;
    }
    EXPECT_EQ(200, depth);

    XDocument deep;
    // Three hundred levels are refused and leave the document empty. The limit therefore lies
    // between 201 and 300 levels.
    EXPECT_FALSE(LoadBytes(deep, nested(300)));
    EXPECT_TRUE(deep.Children().empty());

    // 10 MiB of nested elements.
    const ULONGLONG start = GetTickCount64();
    XDocument huge;
    // 10 MiB divided by 7 bytes per level gives 1,497,965 levels. The refusal must come without
    // exhausting the stack.
    EXPECT_FALSE(LoadBytes(huge, nested(10u * 1024 * 1024 / 7)));
    EXPECT_TRUE(huge.Children().empty());
    // The whole refusal must finish within 20000 ms.
    EXPECT_LT(GetTickCount64() - start, 20000u);
}

TEST(XDocumentWithoutComTest, FailsCleanlyOnAThreadWithoutCom)
{
    // Both flags start true, so the test also fails if the worker never writes them.
    bool loaded = true;
    bool saved = true;
    // A new thread has no COM apartment, unlike the fixture thread the other tests use.
    std::thread worker([&] {
        XDocument document;
        loaded = LoadBytes(document, "<a/>");
        XDocument built;
        built.Add(new XElement(L"a"));
        ByteBuffer buffer;
        saved = built.SaveBuffer(buffer);
    });
    // The join comes before the flags are read, because the worker writes them by reference.
    worker.join();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(saved);
}

// The node model on its own: building, queries and namespace lookups.

#include "XNode.h"

#include <gtest/gtest.h>

#include "XDocument.h"

using namespace Tesmar;

namespace {

const wchar_t* const kSoap = L"http://www.w3.org/2003/05/soap-envelope";
const wchar_t* const kDiscovery = L"http://schemas.xmlsoap.org/ws/2005/04/discovery";

// Adds a prefix declaration in the form the parser stores: an attribute named by the prefix in
// XmlnsNamespace, with the URI as its value.
XAttribute* Declare(XElement* element, const wchar_t* prefix, const wchar_t* uri)
{
    return element->AddAttribute(new XAttribute(XName(prefix, XmlnsNamespace), WideString(uri)));
}

} // namespace

TEST(XNodeTest, BuildingSetsKindsParentsAndOrder)
{
    XDocument document;
    // A new document has its own kind, no parent and no root element yet.
    EXPECT_EQ(NodeDocument, document.Kind());
    EXPECT_EQ(nullptr, document.Parent());
    EXPECT_EQ(nullptr, document.Root());

    XElement* root = document.Add(new XElement(L"Text"));
    EXPECT_EQ(NodeElement, root->Kind());
    // Add sets the parent of the added node to the container.
    EXPECT_EQ(&document, root->Parent());
    XElement* first = root->Add(new XElement(L"Text"));
    root->Add(new XElement(L"Other"));
    XElement* second = root->Add(new XElement(L"Text"));
    XText* text = root->Add(new XText(L"tail"));
    EXPECT_EQ(NodeText, text->Kind());
    EXPECT_EQ(root, text->Parent());

    // Root returns the document's element child once one is added.
    EXPECT_EQ(root, document.Root());
    EXPECT_EQ(4u, root->Children().size());
    // Element returns the first match in document order, not a later one with the same name.
    EXPECT_EQ(first, root->Element(L"Text"));
    const std::vector<XElement*> texts = root->Elements(L"Text");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(first, texts[0]);
    EXPECT_EQ(second, texts[1]);
    EXPECT_TRUE(root->Elements(L"Missing").empty());
    EXPECT_EQ(nullptr, root->Element(L"text")) << "names are case-sensitive";

    // An element built on the stack belongs to no container and starts with no children or
    // attributes.
    XElement loose(L"Loose");
    EXPECT_EQ(nullptr, loose.Parent());
    EXPECT_TRUE(loose.Children().empty());
    EXPECT_TRUE(loose.Attributes().empty());
}

TEST(XNodeTest, PlainNamesNeverMatchNamespacedElements)
{
    XElement envelope(XName(L"Envelope", kSoap));
    XElement* header = envelope.Add(new XElement(XName(L"Header", kSoap)));
    XElement* plain = envelope.Add(new XElement(L"Header"));

    // The plain name matches only the no-namespace Header, even though the namespaced Header was
    // added first.
    EXPECT_EQ(plain, envelope.Element(L"Header"));
    EXPECT_EQ(header, envelope.Element(XName(L"Header", kSoap)));
    ASSERT_EQ(1u, envelope.Elements(L"Header").size());
    EXPECT_EQ(plain, envelope.Elements(L"Header")[0]);

    XElement onlyNamespaced(XName(L"Envelope", kSoap));
    onlyNamespaced.Add(new XElement(XName(L"Body", kSoap)));
    EXPECT_EQ(nullptr, onlyNamespaced.Element(L"Body"));
    EXPECT_TRUE(onlyNamespaced.Elements(L"Body").empty());
    // A matching local name in another namespace is not found.
    EXPECT_EQ(nullptr, onlyNamespaced.Element(XName(L"Body", kDiscovery)));
}

TEST(XNodeTest, ValueJoinsTextChildrenOnly)
{
    XElement element(L"E");
    EXPECT_TRUE(element.Value().IsEmpty());
    element.Add(new XCData(L"hidden"));
    // CDATA does not count toward the value, even when it is the only content.
    EXPECT_TRUE(element.Value().IsEmpty()) << "CDATA does not count";
    element.Add(new XText(L"one "));
    element.Add(new XElement(L"Child"))->SetValue(L"inner");
    element.Add(new XText(L"two"));
    // The text of the child element is left out of the parent's value.
    EXPECT_STREQ(L"one two", element.Value().Text()) << "document order, child elements left out";
}

TEST(XNodeTest, SetValueReplacesTextAndKeepsTheRest)
{
    XElement element(L"E");
    XCData* cdata = element.Add(new XCData(L"raw"));
    element.Add(new XText(L"old"));
    XElement* child = element.Add(new XElement(L"Child"));
    element.Add(new XText(L"older"));

    // SetValue removes every text child and appends one new text node at the end, after the CDATA
    // and the child element.
    element.SetValue(L"new");
    const std::vector<XNode*>& children = element.Children();
    ASSERT_EQ(3u, children.size());
    EXPECT_EQ(cdata, children[0]);
    EXPECT_EQ(child, children[1]);
    ASSERT_EQ(NodeText, children[2]->Kind());
    EXPECT_STREQ(L"new", static_cast<XText*>(children[2])->Value().Text());
    EXPECT_EQ(&element, children[2]->Parent());
    EXPECT_STREQ(L"new", element.Value().Text());

    // Setting an empty value still leaves one text node, now empty, so the count stays at 3.
    element.SetValue(L"");
    EXPECT_EQ(3u, element.Children().size());
    EXPECT_TRUE(element.Value().IsEmpty());
}

TEST(XNodeTest, CDataDropsOneLeadingByteOrderMark)
{
    struct Case {
        const wchar_t* input;
        const wchar_t* cdata;
        const wchar_t* text;
    };
    // Only CDATA drops a leading U+FEFF, and only one of them. A mark in any other place stays,
    // and XText keeps every mark.
    const Case cases[] = {
        {L"\xFEFF", L"", L"\xFEFF"},
        {L"\xFEFF\xFEFFx", L"\xFEFFx", L"\xFEFF\xFEFFx"},
        {L"x\xFEFF", L"x\xFEFF", L"x\xFEFF"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        XCData cdata(c.input);
        XText text(c.input);
        EXPECT_EQ(NodeCData, cdata.Kind());
        EXPECT_STREQ(c.cdata, cdata.Value().Text());
        EXPECT_STREQ(c.text, text.Value().Text());
    }
}

TEST(XNodeTest, AttributesSetInPlaceOrAppend)
{
    XElement element(L"Connection");
    element.SetAttribute(L"Host", L"10.0.0.1");
    element.SetAttribute(L"Port", 8080);
    element.SetAttribute(XName(L"Host", kSoap), L"namespaced");
    // Setting an existing plain name changes its value in place. The namespaced Host is a
    // different name, so it went in third.
    element.SetAttribute(L"Host", L"10.0.0.2");

    const std::vector<XAttribute*>& attributes = element.Attributes();
    ASSERT_EQ(3u, attributes.size());
    EXPECT_STREQ(L"Host", attributes[0]->Name().LocalName().Text());
    EXPECT_STREQ(L"10.0.0.2", attributes[0]->Value().Text());
    // The integer overload stored the text "8080", which IntValue reads back.
    EXPECT_STREQ(L"8080", attributes[1]->Value().Text());
    EXPECT_EQ(8080, element.Attribute(L"Port")->IntValue());
    EXPECT_STREQ(L"namespaced", element.Attribute(XName(L"Host", kSoap))->Value().Text());
    EXPECT_EQ(nullptr, element.Attribute(L"Missing"));

    // Two equal names exist only after parsing; the first one changes.
    element.AddAttribute(new XAttribute(XName(L"Port", L""), WideString(L"1")));
    element.SetAttribute(L"Port", L"2");
    // SetAttribute changes only the first attribute with the name, and Attribute returns that same
    // one.
    EXPECT_STREQ(L"2", attributes[1]->Value().Text());
    EXPECT_STREQ(L"1", attributes[3]->Value().Text());
    EXPECT_EQ(attributes[1], element.Attribute(L"Port"));

    XAttribute attribute(XName(L"Count", L""), -12);
    EXPECT_EQ(-12, attribute.IntValue());
    attribute.SetValue(L"abc");
    // IntValue gives 0 when the text is not a number.
    EXPECT_EQ(0, attribute.IntValue());
    attribute.SetValue(42);
    EXPECT_STREQ(L"42", attribute.Value().Text());
    attribute.SetName(XName(L"Renamed", kSoap));
    EXPECT_TRUE(attribute.Name().Equals(XName(L"Renamed", kSoap)));
}

TEST(XNodeTest, NamespaceLookupsWalkUpTheElements)
{
    XDocument document;
    XElement* envelope = document.Add(new XElement(XName(L"Envelope", kSoap)));
    Declare(envelope, L"s", kSoap);
    Declare(envelope, L"d", kDiscovery);
    // The default declaration is an xmlns attribute in no namespace, so prefix lookups ignore it.
    envelope->AddAttribute(new XAttribute(XName(L"xmlns", L""), WideString(L"urn:default")));
    XElement* body = envelope->Add(new XElement(XName(L"Body", kSoap)));
    XElement* probe = body->Add(new XElement(XName(L"Probe", kDiscovery)));
    Declare(probe, L"d", L"urn:inner");

    // The output stays untouched after a failed lookup. The checks below read it after each
    // success and confirm it kept its value after the failures.
    WideString uri(L"untouched");
    EXPECT_TRUE(body->LookupNamespace(L"s", uri));
    EXPECT_STREQ(kSoap, uri.Text());
    EXPECT_TRUE(probe->LookupNamespace(L"d", uri));
    EXPECT_STREQ(L"urn:inner", uri.Text()) << "the nearer declaration wins";
    EXPECT_TRUE(body->LookupNamespace(L"d", uri));
    EXPECT_STREQ(kDiscovery, uri.Text());
    // The xml and xmlns prefixes are bound on every element without any declaration.
    EXPECT_TRUE(probe->LookupNamespace(L"xml", uri));
    EXPECT_STREQ(XmlNamespace, uri.Text());
    EXPECT_TRUE(probe->LookupNamespace(L"xmlns", uri));
    EXPECT_STREQ(XmlnsNamespace, uri.Text());
    uri = L"untouched";
    EXPECT_FALSE(probe->LookupNamespace(L"x", uri));
    // "xmlns:d" is a whole attribute name, not a prefix, so nothing matches it.
    EXPECT_FALSE(probe->LookupNamespace(L"xmlns:d", uri));
    EXPECT_FALSE(probe->LookupNamespace(L"", uri)) << "the default declaration takes no part";
    EXPECT_STREQ(L"untouched", uri.Text());

    WideString prefix(L"untouched");
    // LookupPrefix goes the other way, from URI to prefix, and also walks up through the
    // ancestors.
    EXPECT_TRUE(probe->LookupPrefix(kSoap, prefix));
    EXPECT_STREQ(L"s", prefix.Text());
    // From probe, urn:inner maps to its own d declaration.
    EXPECT_TRUE(probe->LookupPrefix(L"urn:inner", prefix));
    EXPECT_STREQ(L"d", prefix.Text());
    EXPECT_TRUE(body->LookupPrefix(XmlNamespace, prefix));
    EXPECT_STREQ(L"xml", prefix.Text());
    EXPECT_TRUE(body->LookupPrefix(XmlnsNamespace, prefix));
    EXPECT_STREQ(L"xmlns", prefix.Text());
    prefix = L"untouched";
    // A namespace that is only a default one has no prefix, so the lookup fails.
    EXPECT_FALSE(probe->LookupPrefix(L"urn:default", prefix));
    EXPECT_FALSE(probe->LookupPrefix(L"urn:nowhere", prefix));
    EXPECT_STREQ(L"untouched", prefix.Text());

    // A loose element has nobody to ask but itself.
    XElement loose(L"Loose");
    EXPECT_FALSE(loose.LookupNamespace(L"s", uri));
    // The xml binding needs no ancestors, so even a loose element finds it.
    EXPECT_TRUE(loose.LookupPrefix(XmlNamespace, prefix));
    EXPECT_STREQ(L"xml", prefix.Text());
}

TEST(XNodeTest, ResolveNameNeedsExactlyTwoPiecesAndABoundPrefix)
{
    XElement element(XName(L"Probe", kDiscovery));
    Declare(&element, L"d", kDiscovery);
    Declare(&element, L"dn", L"urn:dvr");

    struct Case {
        const wchar_t* text;
        bool resolves;
        const wchar_t* localName;
        const wchar_t* namespaceUri;
    };
    // Pieces are the non-empty runs between colons, and exactly two are needed. So "d::Probe"
    // resolves, while ":DVR", "dn:" and "dn:DVR:x" do not. The prefix must also be bound: zz is
    // not.
    const Case cases[] = {
        {L"dn:DVR", true, L"DVR", L"urn:dvr"},
        {L"d::Probe", true, L"Probe", kDiscovery},
        {L"xml:lang", true, L"lang", XmlNamespace},
        {L"DVR", false, nullptr, nullptr},
        {L"dn:DVR:x", false, nullptr, nullptr},
        {L":DVR", false, nullptr, nullptr},
        {L"dn:", false, nullptr, nullptr},
        {L"zz:DVR", false, nullptr, nullptr},
        {L"", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The name starts with known values, so a failed resolve can be shown to leave it
        // unchanged.
        XName name(L"before", L"urn:before");
        EXPECT_EQ(c.resolves, element.ResolveName(c.text, name)) << c.text;
        if (c.resolves) {
            EXPECT_STREQ(c.localName, name.LocalName().Text()) << c.text;
            EXPECT_STREQ(c.namespaceUri, name.NamespaceUri().Text()) << c.text;
        } else {
            EXPECT_STREQ(L"before", name.LocalName().Text()) << c.text;
        }
    }
}

TEST(XNodeTest, NewDocumentDeclaresVersionAndUtf8)
{
    XDocument document;
    // A new document has version 1.0 and UTF-8 present, and standalone absent.
    EXPECT_TRUE(document.Declaration().version.present);
    EXPECT_STREQ(L"1.0", document.Declaration().version.value.Text());
    EXPECT_TRUE(document.Declaration().encoding.present);
    EXPECT_STREQ(L"UTF-8", document.Declaration().encoding.value.Text());
    EXPECT_FALSE(document.Declaration().standalone.present);
}

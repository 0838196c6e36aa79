// Loading and saving through MSXML 3.0. Each operation builds a fresh parser
// document, converts between it and the tree, and drops it, so the parser
// never leaks into the rest of the program.

#include "XDocument.h"

#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <cwchar>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "FileIo.h"
#include "StructuredStorageStream.h"
#include "XmlCharacters.h"
#include "XmlInputGuard.h"

namespace Tesmar {

namespace {

// Neither is in mingw-w64's import libraries.
const CLSID kClsidDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
const IID kIidXmlDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// Deeper documents are refused: the conversions recurse once per level, and
// none of the program's documents comes near this (a SOAP datagram is about
// eight levels deep). MSXML 6 uses the same limit by default.
constexpr int kMaxElementDepth = 256;

// An owned BSTR. Allocation failure is the one failure not turned into a
// result: it ends the operation as out of memory.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const WideString& text) : value_(SysAllocStringLen(text.Text(), static_cast<UINT>(text.Length())))
    {
        if (!value_)
            throw std::bad_alloc();
    }
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR Get() const { return value_; }
    BSTR* Receive()
    {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    // Up to the first NUL; a null BSTR is the empty string.
    WideString ToWide() const { return WideString(static_cast<const wchar_t*>(value_)); }

private:
    BSTR value_ = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&value_); }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT* Receive()
    {
        VariantClear(&value_);
        return &value_;
    }
    // The value as text when it is text or null; false otherwise.
    bool ToText(WideString& textOut) const
    {
        if (V_VT(&value_) == VT_BSTR) {
            textOut = WideString(static_cast<const wchar_t*>(V_BSTR(&value_)));
            return true;
        }
        if (V_VT(&value_) == VT_NULL || V_VT(&value_) == VT_EMPTY) {
            textOut = WideString();
            return true;
        }
        return false;
    }

private:
    VARIANT value_;
};

// A VARIANT that lends an interface pointer without owning a reference:
// the memory stream counts none, so nothing is added or released.
VARIANT LentUnknown(IUnknown* unknown)
{
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_UNKNOWN;
    V_UNKNOWN(&value) = unknown;
    return value;
}

void SetParserProperty(IXMLDOMDocument2* document, const wchar_t* name, const VARIANT& value)
{
    // Older MSXML 3.0 releases lack some properties; the input guard and
    // the conversion's own depth limit cover them.
    document->setProperty(Bstr(name).Get(), value);
}

ComPtr<IXMLDOMDocument> CreateParserDocument()
{
    ComPtr<IXMLDOMDocument> document;
    if (FAILED(CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(document.Receive())))
        || !document)
        return {};
    // A load must be complete when the call returns.
    if (FAILED(document->put_async(VARIANT_FALSE)))
        return {};
    // Whitespace-only text is dropped by the conversion instead of the
    // parser: with preservation off, Wine's MSXML also drops a run of blanks
    // that comes before a non-ASCII character, so " 次)" would lose its space.
    document->put_preserveWhiteSpace(VARIANT_TRUE);
    document->put_resolveExternals(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    ComPtr<IXMLDOMDocument2> document2;
    if (SUCCEEDED(document.QueryTo(kIidXmlDomDocument2, document2)) && document2) {
        VARIANT prohibit;
        VariantInit(&prohibit);
        V_VT(&prohibit) = VT_BOOL;
        V_BOOL(&prohibit) = VARIANT_TRUE;
        SetParserProperty(document2.Get(), L"ProhibitDTD", prohibit);
        VARIANT depth;
        VariantInit(&depth);
        V_VT(&depth) = VT_I4;
        V_I4(&depth) = kMaxElementDepth;
        SetParserProperty(document2.Get(), L"MaxElementDepth", depth);
    }
    return document;
}

// ---- text of markup, for the declaration and Wine's namespace gap ----

bool IsMarkupSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Replaces the five predefined entities and character references.
WideString DecodeAttributeText(const wchar_t* begin, const wchar_t* end)
{
    std::wstring decoded;
    decoded.reserve(end - begin);
    static const struct {
        const wchar_t* name;
        wchar_t character;
    } kEntities[] = {{L"lt;", L'<'}, {L"gt;", L'>'}, {L"amp;", L'&'}, {L"quot;", L'"'}, {L"apos;", L'\''}};
    for (const wchar_t* at = begin; at < end;) {
        if (*at != L'&') {
            decoded += *at++;
            continue;
        }
        const wchar_t* reference = at + 1;
        bool replaced = false;
        for (const auto& entity : kEntities) {
            const size_t length = wcslen(entity.name);
            if (static_cast<size_t>(end - reference) >= length && wcsncmp(reference, entity.name, length) == 0) {
                decoded += entity.character;
                at = reference + length;
                replaced = true;
                break;
            }
        }
        if (!replaced && reference < end && *reference == L'#') {
            const bool hex = reference + 1 < end && (reference[1] == L'x' || reference[1] == L'X');
            const wchar_t* digit = reference + (hex ? 2 : 1);
            unsigned long code = 0;
            const wchar_t* cursor = digit;
            while (cursor < end && iswxdigit(*cursor) && (hex || iswdigit(*cursor)) && code <= 0x10FFFF) {
                code = code * (hex ? 16 : 10) + (iswdigit(*cursor) ? *cursor - L'0' : (towlower(*cursor) - L'a' + 10));
                ++cursor;
            }
            if (cursor > digit && cursor < end && *cursor == L';' && code <= 0x10FFFF) {
                if (code >= 0x10000) {
                    decoded += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
                    decoded += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
                } else {
                    decoded += static_cast<wchar_t>(code);
                }
                at = cursor + 1;
                replaced = true;
            }
        }
        if (!replaced)
            decoded += *at++;
    }
    return WideString(decoded.c_str());
}

// Walks name="value" pairs (either quote) from text up to the end of a
// start tag or of the text. The visitor returns false to stop.
template <class Visitor>
void ForEachPseudoAttribute(const wchar_t* text, Visitor visit)
{
    const wchar_t* at = text;
    for (;;) {
        while (IsMarkupSpace(*at))
            ++at;
        if (*at == L'\0' || *at == L'>' || *at == L'/' || *at == L'?')
            return;
        const wchar_t* nameBegin = at;
        while (*at != L'\0' && *at != L'=' && !IsMarkupSpace(*at) && *at != L'>')
            ++at;
        const std::wstring name(nameBegin, at);
        while (IsMarkupSpace(*at))
            ++at;
        if (*at != L'=')
            return;
        ++at;
        while (IsMarkupSpace(*at))
            ++at;
        const wchar_t quote = *at;
        if (quote != L'"' && quote != L'\'')
            return;
        const wchar_t* valueBegin = ++at;
        while (*at != L'\0' && *at != quote)
            ++at;
        if (*at != quote)
            return;
        if (!visit(name, DecodeAttributeText(valueBegin, at)))
            return;
        ++at;
    }
}

// Wine's MSXML counts a default namespace declaration (xmlns="...") among
// an element's attributes but cannot hand it out as an item. The value is
// then read from the element's own start tag in its serialised form.
bool FindDefaultDeclaration(IXMLDOMNode* element, WideString& uriOut)
{
    Bstr markup;
    if (FAILED(element->get_xml(markup.Receive())) || !markup.Get())
        return false;
    const wchar_t* at = markup.Get();
    if (*at != L'<')
        return false;
    ++at;
    while (*at != L'\0' && !IsMarkupSpace(*at) && *at != L'>' && *at != L'/')
        ++at;
    bool found = false;
    ForEachPseudoAttribute(at, [&](const std::wstring& name, const WideString& value) {
        if (name != L"xmlns")
            return true;
        uriOut = value;
        found = true;
        return false;
    });
    return found;
}

// ---- parser document to tree ----

bool IsWhiteSpaceOnly(const WideString& text)
{
    for (const wchar_t* c = text.Text(); *c; ++c) {
        if (!IsMarkupSpace(*c))
            return false;
    }
    return true;
}

template <class T>
bool Query(IUnknown* object, REFIID iid, ComPtr<T>& out)
{
    return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(out.Receive()))) && out;
}

class TreeBuilder {
public:
    explicit TreeBuilder(XDeclaration& declaration) : declaration_(declaration) {}

    bool ConvertChildren(IXMLDOMNode* parserParent, XContainer* parent, int depth)
    {
        ComPtr<IXMLDOMNode> child;
        if (FAILED(parserParent->get_firstChild(child.Receive())))
            return false;
        while (child) {
            if (!ConvertNode(child.Get(), parent, depth))
                return false;
            ComPtr<IXMLDOMNode> next;
            if (FAILED(child->get_nextSibling(next.Receive())))
                return false;
            child = next;
        }
        return true;
    }

private:
    bool ConvertNode(IXMLDOMNode* node, XContainer* parent, int depth)
    {
        // Classified by interface, in this order: a CDATA section is also a
        // text node.
        ComPtr<IXMLDOMProcessingInstruction> instruction;
        if (Query(node, IID_IXMLDOMProcessingInstruction, instruction)) {
            // Only the XML declaration counts; other instructions leave no trace.
            Bstr target;
            if (SUCCEEDED(instruction->get_target(target.Receive())) && target.ToWide().Equals(L"xml")
                && parent->Kind() == NodeDocument)
                return ReadDeclaration(instruction.Get());
            return true;
        }
        ComPtr<IXMLDOMElement> element;
        if (Query(node, IID_IXMLDOMElement, element)) {
            if (depth >= kMaxElementDepth)
                return false;
            XElement* created = ConvertElement(node, parent);
            return created && ConvertChildren(node, created, depth + 1);
        }
        ComPtr<IXMLDOMCDATASection> cdata;
        if (Query(node, IID_IXMLDOMCDATASection, cdata)) {
            WideString value;
            if (!ReadNodeText(node, value))
                return false;
            parent->Add(new XCData(value));
            return true;
        }
        ComPtr<IXMLDOMText> text;
        if (Query(node, IID_IXMLDOMText, text)) {
            WideString value;
            if (!ReadNodeText(node, value))
                return false;
            // Indentation between elements is no content.
            if (!IsWhiteSpaceOnly(value))
                parent->Add(new XText(value));
            return true;
        }
        // Comments and the like create nothing; their content, if any,
        // belongs to the same parent.
        return ConvertChildren(node, parent, depth);
    }

    // The node value is the character data exactly as parsed; the text
    // property may trim white space, and the text tables keep leading and
    // trailing blanks.
    static bool ReadNodeText(IXMLDOMNode* node, WideString& valueOut)
    {
        Variant value;
        if (FAILED(node->get_nodeValue(value.Receive())))
            return false;
        return value.ToText(valueOut);
    }

    bool ReadDeclaration(IXMLDOMProcessingInstruction* instruction)
    {
        XDeclaration fresh;
        auto take = [&fresh](const std::wstring& name, const WideString& value) {
            if (name == L"version")
                fresh.version.Set(value);
            else if (name == L"encoding")
                fresh.encoding.Set(value);
            else if (name == L"standalone")
                fresh.standalone.Set(value);
            return true;
        };
        ComPtr<IXMLDOMNamedNodeMap> map;
        long length = 0;
        if (SUCCEEDED(instruction->get_attributes(map.Receive())) && map && SUCCEEDED(map->get_length(&length))
            && length > 0) {
            for (long i = 0; i < length; ++i) {
                ComPtr<IXMLDOMNode> item;
                ComPtr<IXMLDOMAttribute> attribute;
                Bstr name;
                Variant value;
                WideString text;
                if (FAILED(map->get_item(i, item.Receive())) || !item
                    || FAILED(item.QueryTo(IID_IXMLDOMAttribute, attribute)) || !attribute
                    || FAILED(attribute->get_name(name.Receive())) || FAILED(attribute->get_value(value.Receive()))
                    || !value.ToText(text))
                    return false;
                take(name.ToWide().Text(), text);
            }
        } else {
            // Parsers that expose no pseudo-attributes: read the text.
            Bstr data;
            if (FAILED(instruction->get_data(data.Receive())))
                return false;
            ForEachPseudoAttribute(data.ToWide().Text(), take);
        }
        declaration_ = fresh;
        return true;
    }

    struct PendingAttribute {
        XAttribute* attribute;
        WideString fullName;
        WideString value;
    };

    enum class ItemResult { Present, Absent, Failed };

    // One attribute of the parser's map: its full name as written and its
    // value. The default namespace declaration that Wine cannot hand out is
    // read from the element's start tag instead.
    static ItemResult ReadAttribute(IXMLDOMNamedNodeMap* map, long index, IXMLDOMNode* element,
                                    PendingAttribute& entryOut)
    {
        ComPtr<IXMLDOMNode> item;
        const HRESULT result = map->get_item(index, item.Receive());
        if (FAILED(result)) {
            entryOut.fullName = L"xmlns";
            return FindDefaultDeclaration(element, entryOut.value) ? ItemResult::Present : ItemResult::Failed;
        }
        if (!item)
            return ItemResult::Absent;
        ComPtr<IXMLDOMAttribute> attribute;
        Bstr name;
        Variant value;
        if (!Query(item.Get(), IID_IXMLDOMAttribute, attribute) || FAILED(attribute->get_name(name.Receive()))
            || FAILED(attribute->get_value(value.Receive())) || !value.ToText(entryOut.value))
            return ItemResult::Failed;
        entryOut.fullName = name.ToWide();
        return ItemResult::Present;
    }

    // The attributes in the parser's order. Wine lists an element's ordinary
    // attributes first and then its namespace declarations, and on an
    // element with declarations only it gives the first declaration at
    // index 0 and again at 1 and the last at index length. Two equal names
    // in a row cannot come from a well-formed document, so they mark that
    // case, and the list is then read from index 1 to length.
    static bool ReadAttributes(IXMLDOMNode* element, std::vector<PendingAttribute>& entriesOut)
    {
        ComPtr<IXMLDOMNamedNodeMap> map;
        long length = 0;
        if (FAILED(element->get_attributes(map.Receive())) || !map || FAILED(map->get_length(&length)) || length < 0)
            return false;
        std::vector<PendingAttribute> entries;
        entries.reserve(length + 1);
        for (long i = 0; i <= length; ++i) {
            PendingAttribute entry{nullptr, {}, {}};
            const ItemResult result = ReadAttribute(map.Get(), i, element, entry);
            if (result == ItemResult::Failed)
                return false;
            if (result == ItemResult::Absent) {
                if (i < length)
                    return false;
                break;
            }
            entries.push_back(entry);
        }
        const bool shifted = entries.size() >= 2 && entries[0].fullName.Equals(entries[1].fullName);
        if (shifted)
            entries.erase(entries.begin());
        if (entries.size() > static_cast<size_t>(length))
            entries.resize(length);
        if (entries.size() != static_cast<size_t>(length))
            return false;
        entriesOut.swap(entries);
        return true;
    }

    // A prefixed declaration with an empty URI is not allowed in XML 1.0
    // namespaces; Wine's parser makes one up for an element whose prefix is
    // not declared, where MSXML on Windows rejects the document.
    static bool IsUndeclaredPrefixMark(const PendingAttribute& entry)
    {
        return entry.value.IsEmpty() && entry.fullName.Find(L"xmlns:") == 0;
    }

    static XElement* ConvertElement(IXMLDOMNode* node, XContainer* parent)
    {
        Bstr namespaceUri;
        Bstr baseName;
        if (FAILED(node->get_namespaceURI(namespaceUri.Receive())) || FAILED(node->get_baseName(baseName.Receive())))
            return nullptr;
        std::vector<PendingAttribute> pending;
        if (!ReadAttributes(node, pending))
            return nullptr;
        XElement* element = parent->Add(new XElement(XName(baseName.ToWide(), namespaceUri.ToWide())));
        // Empty attributes first, so that the element keeps the parser's
        // attribute order whatever order the names resolve in.
        for (PendingAttribute& entry : pending) {
            if (IsUndeclaredPrefixMark(entry))
                return nullptr;
            entry.attribute = element->AddAttribute(new XAttribute(XName(), WideString()));
        }

        // A declaration resolves in the first pass (its prefix is xmlns), so
        // an attribute whose prefix is declared later on the same element
        // resolves in the next one. A pass that resolves nothing ends the
        // loop: an undeclared prefix fails the load.
        while (!pending.empty()) {
            std::vector<PendingAttribute> unresolved;
            for (PendingAttribute& entry : pending) {
                const WideStringList pieces = entry.fullName.Split(L":");
                if (pieces.size() < 2) {
                    entry.attribute->SetName(XName(pieces.empty() ? entry.fullName : pieces[0], WideString()));
                    entry.attribute->SetValue(entry.value);
                    continue;
                }
                WideString uri;
                if (!element->LookupNamespace(pieces[0], uri)) {
                    unresolved.push_back(entry);
                    continue;
                }
                entry.attribute->SetName(XName(pieces[1], uri));
                entry.attribute->SetValue(entry.value);
            }
            if (unresolved.size() == pending.size())
                return nullptr;
            pending.swap(unresolved);
        }
        return element;
    }

    XDeclaration& declaration_;
};

// ---- tree to parser document ----

class ParserBuilder {
public:
    explicit ParserBuilder(IXMLDOMDocument* document) : document_(document) {}

    bool ConvertDocument(const XDocument& tree)
    {
        const XDeclaration& declaration = tree.Declaration();
        WideString text;
        auto append = [&text](const wchar_t* name, const XDeclarationField& field) {
            if (!field.present)
                return;
            if (!text.IsEmpty())
                text.Append(WideString(L" "));
            text.Append(WideString(name));
            text.Append(WideString(L"=\""));
            text.Append(field.value);
            text.Append(WideString(L"\""));
        };
        append(L"version", declaration.version);
        append(L"encoding", declaration.encoding);
        append(L"standalone", declaration.standalone);
        // MSXML writes characters no document may hold and reports success;
        // what it wrote could not be read back, so nothing is written.
        if (!IsXmlText(text))
            return false;
        ComPtr<IXMLDOMProcessingInstruction> instruction;
        if (FAILED(document_->createProcessingInstruction(Bstr(L"xml").Get(), Bstr(text).Get(),
                                                          instruction.Receive()))
            || !instruction || !Append(document_, instruction.Get()))
            return false;
        for (const XNode* child : tree.Children()) {
            if (!ConvertNode(*child, document_, WideString()))
                return false;
        }
        return true;
    }

private:
    bool ConvertNode(const XNode& node, IXMLDOMNode* parserParent, const WideString& defaultInScope)
    {
        switch (node.Kind()) {
        case NodeElement:
            return ConvertElement(static_cast<const XElement&>(node), parserParent, defaultInScope);
        case NodeText: {
            if (!IsXmlText(static_cast<const XText&>(node).Value()))
                return false;
            ComPtr<IXMLDOMText> text;
            return SUCCEEDED(document_->createTextNode(Bstr(static_cast<const XText&>(node).Value()).Get(),
                                                       text.Receive()))
                && text && Append(parserParent, text.Get());
        }
        case NodeCData: {
            if (!IsXmlText(static_cast<const XCData&>(node).Value()))
                return false;
            ComPtr<IXMLDOMCDATASection> cdata;
            return SUCCEEDED(document_->createCDATASection(Bstr(static_cast<const XCData&>(node).Value()).Get(),
                                                           cdata.Receive()))
                && cdata && Append(parserParent, cdata.Get());
        }
        case NodeDocument:
            break;
        }
        return false;
    }

    static WideString QualifiedName(const XElement& scope, const XName& name, bool* prefixedOut)
    {
        WideString prefix;
        const bool prefixed = scope.LookupPrefix(name.NamespaceUri(), prefix);
        if (prefixedOut)
            *prefixedOut = prefixed;
        if (!prefixed)
            return name.LocalName();
        return prefix.Concat(L":").Concat(name.LocalName());
    }

    // defaultInScope is the default namespace that the written text puts in
    // force where the element stands.
    bool ConvertElement(const XElement& tree, IXMLDOMNode* parserParent, const WideString& defaultInScope)
    {
        bool prefixed = false;
        const WideString name = QualifiedName(tree, tree.Name(), &prefixed);
        if (!IsXmlText(name))
            return false;
        ComPtr<IXMLDOMElement> element;
        if (FAILED(document_->createElement(Bstr(name).Get(), element.Receive())) || !element)
            return false;
        // An element in a namespace without a prefix gets its declaration.
        // One in no namespace where the written text has a default namespace
        // in force undeclares it, or it would be read back in that namespace.
        WideString ownDefault = defaultInScope;
        const WideString& namespaceUri = tree.Name().NamespaceUri();
        if (!prefixed && (!namespaceUri.IsEmpty() || !defaultInScope.IsEmpty())) {
            if (!SetAttribute(element.Get(), L"xmlns", namespaceUri))
                return false;
            ownDefault = namespaceUri;
        }
        for (const XAttribute* attribute : tree.Attributes()) {
            if (attribute->Name().LocalName().Equals(L"xmlns") && attribute->Name().NamespaceUri().IsEmpty())
                ownDefault = attribute->Value();
            if (!SetAttribute(element.Get(), QualifiedName(tree, attribute->Name(), nullptr), attribute->Value()))
                return false;
        }
        if (!Append(parserParent, element.Get()))
            return false;
        for (const XNode* child : tree.Children()) {
            if (!ConvertNode(*child, element.Get(), ownDefault))
                return false;
        }
        return true;
    }

    static bool SetAttribute(IXMLDOMElement* element, const WideString& name, const WideString& value)
    {
        if (!IsXmlText(value))
            return false;
        Bstr text(value);
        VARIANT argument;
        VariantInit(&argument);
        V_VT(&argument) = VT_BSTR;
        V_BSTR(&argument) = text.Get();
        return SUCCEEDED(element->setAttribute(Bstr(name).Get(), argument));
    }

    static bool Append(IXMLDOMNode* parent, IXMLDOMNode* child)
    {
        ComPtr<IXMLDOMNode> added;
        return SUCCEEDED(parent->appendChild(child, added.Receive()));
    }

    IXMLDOMDocument* document_;
};

} // namespace

bool XDocument::LoadFile(const WideString& path)
{
    // Read here rather than handing MSXML the path: it would take a URL as
    // well, and the bytes must pass the input guard first.
    ByteBlock contents;
    if (!ReadWholeFile(path, contents))
        return false;
    ByteBuffer buffer;
    buffer.Reserve(contents.Length());
    buffer.Write(contents.Bytes(), contents.Length());
    buffer.Seek(0, 0);
    return LoadBuffer(buffer);
}

bool XDocument::LoadBuffer(ByteBuffer& buffer)
{
    const int32_t start = buffer.Position();
    const int32_t count = buffer.Length() - start;
    if (count <= 0 || !HasPlainProlog(buffer.Data() + start, count))
        return false;
    ComPtr<IXMLDOMDocument> parser = CreateParserDocument();
    if (!parser)
        return false;
    StructuredStorageStream stream(&buffer);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (parser->load(LentUnknown(&stream), &loaded) != S_OK || loaded != VARIANT_TRUE)
        return false;

    // Converted aside first: a conversion that fails half-way leaves this
    // document untouched.
    XDocument converted;
    TreeBuilder builder(converted.declaration_);
    ComPtr<IXMLDOMNode> root;
    if (FAILED(parser.QueryTo(IID_IXMLDOMNode, root)) || !root || !builder.ConvertChildren(root.Get(), &converted, 0))
        return false;
    declaration_ = converted.declaration_;
    TakeChildren(converted);
    return true;
}

bool XDocument::SaveBuffer(ByteBuffer& buffer) const
{
    ComPtr<IXMLDOMDocument> parser = CreateParserDocument();
    if (!parser)
        return false;
    ParserBuilder builder(parser.Get());
    if (!builder.ConvertDocument(*this))
        return false;
    StructuredStorageStream stream(&buffer);
    return SUCCEEDED(parser->save(LentUnknown(&stream)));
}

bool XDocument::SaveFile(const WideString& path) const
{
    ByteBuffer buffer;
    if (!SaveBuffer(buffer))
        return false;
    return ReplaceWholeFile(path, buffer.Length(), buffer.Data());
}

} // namespace Tesmar

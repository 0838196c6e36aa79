#pragma once
// Names, attributes and the declaration of the XML tree. An empty namespace
// URI means no namespace; names compare case-sensitively, part by part.

#include <cstdint>

#include "WideString.h"

namespace Tesmar {

// The URIs that the Namespaces in XML recommendation binds to the prefixes
// xmlns and xml; no declaration is needed for either.
extern const wchar_t* const XmlnsNamespace;
extern const wchar_t* const XmlNamespace;

class XName {
public:
    XName() = default;
    XName(const WideString& localName, const WideString& namespaceUri)
        : localName_(localName), namespaceUri_(namespaceUri)
    {
    }

    const WideString& LocalName() const { return localName_; }
    const WideString& NamespaceUri() const { return namespaceUri_; }
    bool Equals(const XName& other) const
    {
        return localName_.Equals(other.localName_) && namespaceUri_.Equals(other.namespaceUri_);
    }

private:
    WideString localName_;
    WideString namespaceUri_;
};

// Owned by its element; not a node.
class XAttribute {
public:
    XAttribute(const XName& name, const WideString& value) : name_(name), value_(value) {}
    XAttribute(const XName& name, int value) : name_(name), value_(WideString::FromInt(value)) {}
    XAttribute(const XAttribute&) = delete;
    XAttribute& operator=(const XAttribute&) = delete;

    const XName& Name() const { return name_; }
    void SetName(const XName& name) { name_ = name; }
    const WideString& Value() const { return value_; }
    void SetValue(const WideString& text) { value_ = text; }
    void SetValue(int value) { value_ = WideString::FromInt(value); }
    // atoi rules: text without leading digits gives 0.
    int IntValue() const { return value_.ToInt(); }

private:
    XName name_;
    WideString value_;
};

// One pseudo-attribute of the declaration: absent, or present with a value.
struct XDeclarationField {
    bool present = false;
    WideString value;

    void Set(const WideString& text)
    {
        present = true;
        value = text;
    }
};

// A new document declares version "1.0" and encoding "UTF-8", no standalone.
struct XDeclaration {
    XDeclaration()
    {
        version.Set(L"1.0");
        encoding.Set(L"UTF-8");
    }

    XDeclarationField version;
    XDeclarationField encoding;
    XDeclarationField standalone;
};

} // namespace Tesmar

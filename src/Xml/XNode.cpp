/*
 * Implements ownership and lookup for the XML tree. Containers keep raw child pointers and delete
 * them in their destructors, and elements do the same for their attributes. Every search is a
 * linear scan in insertion order that returns the first match. Namespace lookups climb from an
 * element through its parent elements and read attributes in the xmlns namespace as prefix
 * bindings; they stop at the document, whose Kind is not NodeElement. ResolveName builds on
 * LookupNamespace to turn prefixed text into an XName.
 */
#include "XNode.h"

#include <algorithm>

namespace Tesmar {

const wchar_t* const XmlnsNamespace = L"http://www.w3.org/2000/xmlns/";
const wchar_t* const XmlNamespace = L"http://www.w3.org/XML/1998/namespace";

namespace {

// Gives null for a document parent or an unattached element, and that null is what ends the
// climbing loops in LookupNamespace and LookupPrefix.
const XElement* ParentElement(const XElement* element)
{
    const XContainer* parent = element->Parent();
    if (!parent || parent->Kind() != NodeElement)
        return nullptr;
    return static_cast<const XElement*>(parent);
}

// An attribute in the xmlns namespace binds a prefix: its local name is the prefix and its value
// is the URI, which is how both lookups read it.
bool IsDeclaration(const XAttribute* attribute)
{
    return attribute->Name().NamespaceUri().Equals(XmlnsNamespace);
}

} // namespace

XCData::XCData(const WideString& value)
    : XText(NodeCData, value.Length() > 0 && value.Text()[0] == 0xFEFF ? WideString(value.Text() + 1) : value)
{
}

XContainer::~XContainer()
{
    for (XNode* child : children_)
        delete child;
}

// The node must not already belong to a container, because each owner would delete it in its
// destructor.
XNode* XContainer::Add(XNode* node)
{
    children_.push_back(node);
    node->parent_ = this;
    return node;
}

// Reserving first means no push_back reallocates midway. Clearing other afterwards keeps its
// destructor from deleting nodes that this container now owns.
void XContainer::TakeChildren(XContainer& other)
{
    children_.reserve(children_.size() + other.children_.size());
    for (XNode* child : other.children_) {
        children_.push_back(child);
        child->parent_ = this;
    }
    other.children_.clear();
}

XElement* XContainer::Root() const
{
    for (XNode* child : children_) {
        if (child->Kind() == NodeElement)
            return static_cast<XElement*>(child);
    }
    return nullptr;
}

XElement* XContainer::Element(const XName& name) const
{
    for (XNode* child : children_) {
        if (child->Kind() == NodeElement && static_cast<XElement*>(child)->Name().Equals(name))
            return static_cast<XElement*>(child);
    }
    return nullptr;
}

// An empty URI matches only elements in no namespace, so an element under a default namespace is
// not found by its local name alone.
XElement* XContainer::Element(const WideString& localName) const
{
    return Element(XName(localName, WideString()));
}

std::vector<XElement*> XContainer::Elements(const WideString& localName) const
{
    const XName name(localName, WideString());
    std::vector<XElement*> found;
    for (XNode* child : children_) {
        if (child->Kind() == NodeElement && static_cast<XElement*>(child)->Name().Equals(name))
            found.push_back(static_cast<XElement*>(child));
    }
    return found;
}

void XContainer::SetValue(const WideString& text)
{
    // Build first: if the new node cannot be made, the old text stays.
    XText* replacement = new XText(text);
    // The predicate deletes each text node as remove_if passes over it, so the erase afterwards
    // drops only dangling pointers. CDATA has Kind NodeCData and is kept.
    auto isText = [](XNode* child) {
        if (child->Kind() != NodeText)
            return false;
        delete child;
        return true;
    };
    children_.erase(std::remove_if(children_.begin(), children_.end(), isText), children_.end());
    // The new text is appended, so it lands after any remaining elements. For example, children
    // text "a", element, text "b" become element, new text.
    Add(replacement);
}

XElement::~XElement()
{
    for (XAttribute* attribute : attributes_)
        delete attribute;
}

WideString XElement::Value() const
{
    WideString value;
    for (XNode* child : Children()) {
        if (child->Kind() == NodeText)
            value.Append(static_cast<XText*>(child)->Value());
    }
    return value;
}

// Returns the first match in insertion order. AddAttribute allows duplicates, so a later attribute
// with an equal name is never returned here.
XAttribute* XElement::Attribute(const XName& name) const
{
    for (XAttribute* attribute : attributes_) {
        if (attribute->Name().Equals(name))
            return attribute;
    }
    return nullptr;
}

XAttribute* XElement::Attribute(const WideString& localName) const
{
    return Attribute(XName(localName, WideString()));
}

void XElement::SetAttribute(const WideString& localName, const WideString& value)
{
    SetAttribute(XName(localName, WideString()), value);
}

void XElement::SetAttribute(const WideString& localName, int value)
{
    SetAttribute(XName(localName, WideString()), WideString::FromInt(value));
}

void XElement::SetAttribute(const XName& name, const WideString& value)
{
    // Updating in place keeps the attribute's position and adds no duplicate.
    if (XAttribute* existing = Attribute(name)) {
        existing->SetValue(value);
        return;
    }
    AddAttribute(new XAttribute(name, value));
}

XAttribute* XElement::AddAttribute(XAttribute* attribute)
{
    attributes_.push_back(attribute);
    return attribute;
}

bool XElement::LookupNamespace(const WideString& prefix, WideString& uriOut) const
{
    // xml and xmlns are answered before the walk, so no declaration can rebind them. Inner
    // elements are searched before outer ones, so the nearest declaration wins.
    if (prefix.Equals(L"xml")) {
        uriOut = XmlNamespace;
        return true;
    }
    if (prefix.Equals(L"xmlns")) {
        uriOut = XmlnsNamespace;
        return true;
    }
    for (const XElement* element = this; element; element = ParentElement(element)) {
        for (const XAttribute* attribute : element->attributes_) {
            if (IsDeclaration(attribute) && attribute->Name().LocalName().Equals(prefix)) {
                uriOut = attribute->Value();
                return true;
            }
        }
    }
    return false;
}

bool XElement::LookupPrefix(const WideString& namespaceUri, WideString& prefixOut) const
{
    if (namespaceUri.Equals(XmlNamespace)) {
        prefixOut = L"xml";
        return true;
    }
    if (namespaceUri.Equals(XmlnsNamespace)) {
        prefixOut = L"xmlns";
        return true;
    }
    for (const XElement* element = this; element; element = ParentElement(element)) {
        for (const XAttribute* attribute : element->attributes_) {
            if (IsDeclaration(attribute) && attribute->Value().Equals(namespaceUri)) {
                prefixOut = attribute->Name().LocalName();
                return true;
            }
        }
    }
    return false;
}

// Example: with xmlns:tt="urn:x" on an ancestor, "tt:Cam" gives local name "Cam" in "urn:x". Plain
// "Cam" splits into one piece and "a:b:c" into three, so both give false.
bool XElement::ResolveName(const WideString& text, XName& nameOut) const
{
    const WideStringList pieces = text.Split(L":");
    if (pieces.size() != 2)
        return false;
    WideString uri;
    if (!LookupNamespace(pieces[0], uri))
        return false;
    nameOut = XName(pieces[1], uri);
    return true;
}

} // namespace Tesmar

#pragma once
// The XML tree every reader and writer of the program works on: documents,
// elements, text and CDATA. Nodes are created on the heap by their users and
// handed to a container at once; a container owns its children and an
// element its attributes. Nodes are appended, never inserted or moved; the
// only removal is the replacement of an element's text (SetValue).
// Code that walks children tells nodes apart by Kind(), not by run-time type.

#include <cstdint>
#include <vector>

#include "WideString.h"
#include "XName.h"

namespace Tesmar {

enum XNodeKind : int32_t {
    NodeDocument = 0,
    NodeElement = 1,
    NodeText = 2,
    NodeCData = 3,
};

class XContainer;
class XElement;

class XNode {
public:
    virtual ~XNode() = default;
    XNode(const XNode&) = delete;
    XNode& operator=(const XNode&) = delete;

    XNodeKind Kind() const { return kind_; }
    // The containing node; null until the node is added (a document has none).
    XContainer* Parent() const { return parent_; }

protected:
    explicit XNode(XNodeKind kind) : kind_(kind) {}

private:
    friend class XContainer;
    XNodeKind kind_;
    XContainer* parent_ = nullptr;
};

class XText : public XNode {
public:
    explicit XText(const WideString& value) : XNode(NodeText), value_(value) {}

    const WideString& Value() const { return value_; }

protected:
    XText(XNodeKind kind, const WideString& value) : XNode(kind), value_(value) {}

private:
    WideString value_;
};

class XCData : public XText {
public:
    // Drops one leading U+FEFF: a byte-order mark carried into a CDATA
    // section is never part of its text.
    explicit XCData(const WideString& value);
};

class XContainer : public XNode {
public:
    ~XContainer() override;

    // Appends the node, becomes its parent and takes ownership. Returns the
    // node so that building code can go on with it.
    XNode* Add(XNode* node);
    template <class T>
    T* Add(T* node)
    {
        Add(static_cast<XNode*>(node));
        return node;
    }

    const std::vector<XNode*>& Children() const { return children_; }
    // The first child element, or null.
    XElement* Root() const;
    // The first child element with an equal name, or null. The text form
    // stands for a local name in no namespace.
    XElement* Element(const XName& name) const;
    XElement* Element(const WideString& localName) const;
    // All child elements with the local name in no namespace, in order.
    std::vector<XElement*> Elements(const WideString& localName) const;
    // Destroys every text child (CDATA and elements stay) and appends one
    // new text child holding the text.
    void SetValue(const WideString& text);

protected:
    explicit XContainer(XNodeKind kind) : XNode(kind) {}
    // Moves every child of other to the end of this container's children.
    void TakeChildren(XContainer& other);

private:
    std::vector<XNode*> children_;
};

class XElement : public XContainer {
public:
    explicit XElement(const XName& name) : XContainer(NodeElement), name_(name) {}
    explicit XElement(const WideString& localName) : XContainer(NodeElement), name_(localName, WideString()) {}
    ~XElement() override;

    const XName& Name() const { return name_; }
    // The text children joined in document order; CDATA and elements add
    // nothing.
    WideString Value() const;

    const std::vector<XAttribute*>& Attributes() const { return attributes_; }
    XAttribute* Attribute(const XName& name) const;
    XAttribute* Attribute(const WideString& localName) const;
    // Replaces the value of the first attribute with an equal name in place,
    // or appends a new attribute.
    void SetAttribute(const WideString& localName, const WideString& value);
    void SetAttribute(const WideString& localName, int value);
    void SetAttribute(const XName& name, const WideString& value);
    // Appends without looking for an equal name (for the parser) and takes
    // ownership.
    XAttribute* AddAttribute(XAttribute* attribute);

    // The URI bound to a prefix where this element stands. False (and
    // uriOut untouched) when the prefix is not bound.
    bool LookupNamespace(const WideString& prefix, WideString& uriOut) const;
    // The prefix bound to a URI where this element stands; the default
    // namespace declaration takes no part. False leaves prefixOut untouched.
    bool LookupPrefix(const WideString& namespaceUri, WideString& prefixOut) const;
    // "prefix:local" text (a SOAP type name, say) as a name; false (nameOut
    // untouched) unless the text has exactly two parts and the prefix is bound.
    bool ResolveName(const WideString& text, XName& nameOut) const;

private:
    XName name_;
    std::vector<XAttribute*> attributes_;
};

} // namespace Tesmar

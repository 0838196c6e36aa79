/*
 * Loads XML documents from byte strings, saves them back to bytes, and compares two trees to
 * report where they first differ. LoadBytes and SaveBytes move the bytes through a ByteBuffer that
 * the document reads or fills. CompareTrees walks both trees in step and builds a path from child
 * indices, such as "/0/2". Narrow and Describe turn names and text into readable parts of the
 * message.
 */
#pragma once
// Helpers of the XML tests: loading from and saving to text, and comparing
// trees node by node with a readable first difference.

#include <string>

#include "ByteBuffer.h"
#include "XDocument.h"

namespace XmlTest {

// The buffer is rewound with Seek(0, 0) after writing, so LoadBuffer reads from the first byte.
// The length is cast to int32_t for Write.
inline bool LoadBytes(Tesmar::XDocument& document, const std::string& bytes)
{
    ByteBuffer buffer;
    buffer.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    buffer.Seek(0, 0);
    return document.LoadBuffer(buffer);
}

// A failed save returns an empty string, so the result alone does not separate a failure from an
// empty output.
inline std::string SaveBytes(const Tesmar::XDocument& document)
{
    ByteBuffer buffer;
    if (!document.SaveBuffer(buffer))
        return std::string();
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
}

// Reads up to the first null. Each character below 128 is copied as it is and any other becomes
// '?', so "café" narrows to "caf?". This is only fit for messages.
inline std::string Narrow(const WideString& text)
{
    std::string out;
    for (const wchar_t* c = text.Text(); *c; ++c)
        out += *c < 128 ? static_cast<char>(*c) : '?';
    return out;
}

// For example, {urn:a}item. A name without a namespace gives "{}item".
inline std::string Describe(const Tesmar::XName& name)
{
    return "{" + Narrow(name.NamespaceUri()) + "}" + Narrow(name.LocalName());
}

// How to treat an "xmlns" attribute that the second tree has and the first
// lacks: saving writes one on every element in a namespace without a prefix
// in scope, so a reloaded tree restates the default namespace on children.
enum class RestatedDefaults { Forbidden, Allowed };

// Empty when equal; otherwise the first difference found.
inline std::string CompareTrees(const Tesmar::XContainer& expected, const Tesmar::XContainer& actual,
                                RestatedDefaults restated = RestatedDefaults::Forbidden, const std::string& path = "")
{
    using namespace Tesmar;
    // The kinds must match before the static_casts below can be made.
    if (expected.Kind() != actual.Kind())
        return path + ": kind differs";
    if (expected.Kind() == NodeElement) {
        const XElement& a = static_cast<const XElement&>(expected);
        const XElement& b = static_cast<const XElement&>(actual);
        if (!a.Name().Equals(b.Name()))
            return path + ": name " + Describe(a.Name()) + " vs " + Describe(b.Name());
        // Attributes are matched in order. j walks the expected list and moves on only when b's
        // attribute at i has the same name as a's attribute at j. Example with Allowed: a has x, y
        // and b has x, xmlns, y. x matches and j goes from 0 to 1, xmlns is passed as a
        // restatement, and y matches so j becomes 2.
        size_t j = 0;
        for (size_t i = 0; i < b.Attributes().size(); ++i) {
            const XAttribute* other = b.Attributes()[i];
            if (j < a.Attributes().size() && a.Attributes()[j]->Name().Equals(other->Name())) {
                if (!a.Attributes()[j]->Value().Equals(other->Value()))
                    return path + ": value of " + Describe(other->Name());
                ++j;
                continue;
            }
            // A restatement is an "xmlns" attribute with no namespace whose value equals the
            // element's own namespace URI. Any other extra attribute fails, and with Forbidden
            // every extra attribute fails.
            const bool restatement = restated == RestatedDefaults::Allowed && other->Name().LocalName().Equals(L"xmlns")
                && other->Name().NamespaceUri().IsEmpty() && other->Value().Equals(b.Name().NamespaceUri());
            if (!restatement)
                return path + ": unexpected attribute " + Describe(other->Name());
        }
        // An expected attribute left unmatched is reported by its name; only the first one is
        // named.
        if (j != a.Attributes().size())
            return path + ": missing attribute " + Describe(a.Attributes()[j]->Name());
    }
    // Children are compared for every container kind, not only for elements.
    const auto& left = expected.Children();
    const auto& right = actual.Children();
    if (left.size() != right.size())
        return path + ": " + std::to_string(left.size()) + " children vs " + std::to_string(right.size());
    for (size_t i = 0; i < left.size(); ++i) {
        const std::string at = path + "/" + std::to_string(i);
        if (left[i]->Kind() != right[i]->Kind())
            return at + ": kind differs";
        // Text and CData children are both read as XText and compared by value, without recursion.
        if (left[i]->Kind() == NodeText || left[i]->Kind() == NodeCData) {
            if (!static_cast<const XText*>(left[i])->Value().Equals(static_cast<const XText*>(right[i])->Value()))
                return at + ": text \"" + Narrow(static_cast<const XText*>(left[i])->Value()) + "\" vs \""
                    + Narrow(static_cast<const XText*>(right[i])->Value()) + "\"";
            continue;
        }
        // Any other child is taken as a container and compared recursively, with its index added
        // to the path.
        const std::string inner = CompareTrees(*static_cast<const XContainer*>(left[i]),
                                               *static_cast<const XContainer*>(right[i]), restated, at);
        if (!inner.empty())
            return inner;
    }
    return std::string();
}

} // namespace XmlTest

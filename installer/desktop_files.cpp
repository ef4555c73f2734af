/*
 * Builds the desktop entry and the MIME package as strings in memory; nothing here touches the
 * disk. Variable text passes through the escaper of the place it lands in: exec_argument for the
 * program, entry_string for other desktop-entry values, xml_escape for the XML comments. The icon
 * name and MIME type are shared constants inserted as they are, and they tie the two texts
 * together.
 */
#include "desktop_files.h"

#include "icon_svg.h"

namespace installer {
namespace {

// One pass over the source characters, so the ampersand that begins an added entity is not escaped
// a second time.
std::string xml_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Space and % are absent, so they force quoting. Bytes from 0x80 up, the parts of non-ASCII UTF-8
// characters, count as plain; without the cast a signed char would be negative there and fail the
// test.
bool plain_exec_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '-' || c == '_' || c == '+' || c == ',' || c == ':' || c == '@' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

std::string exec_argument(std::string_view argument) {
    // An empty argument counts as not plain and comes out as a pair of quotes, so it still stands
    // as one argument.
    bool plain = !argument.empty();
    for (char c : argument)
        plain = plain && plain_exec_char(c);
    std::string out;
    if (plain) {
        out = argument;
    } else {
        // Inside quotes ", `, $ and \ take a backslash.
        out = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    // The Exec value is itself a string value: its backslashes are escaped
    // again, and "%" is a field code unless doubled.
    std::string value;
    // Must run after the quoting: /opt/a$b first gets one backslash before the $, and this pass
    // makes it two.
    for (char c : out) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

// A raw line break in a value would end the key's line and start another one.
std::string entry_string(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string desktop_entry_text(const desktop_entry& e) {
    std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    t += "Name=" + entry_string(e.name) + "\n";
    if (!e.name_ru.empty())
        t += "Name[ru]=" + entry_string(e.name_ru) + "\n";
    t += "Comment=" + entry_string(e.comment) + "\n";
    if (!e.comment_ru.empty())
        t += "Comment[ru]=" + entry_string(e.comment_ru) + "\n";
    // %f is added after exec_argument has run, so its percent sign stays single and remains a
    // field code.
    t += "Exec=" + exec_argument(e.program) + " %f\n";
    if (!e.working_folder.empty())
        t += "Path=" + entry_string(e.working_folder) + "\n";
    t += "Icon=" + std::string(icon_name) + "\n";
    t += "Terminal=false\n";
    t += "MimeType=" + std::string(archive_mime_type) + ";\n";
    t += "Categories=Science;Engineering;\n";
    return t;
}

std::string mime_package_text(std::string_view comment_en, std::string_view comment_ru) {
    // The signature 2C 9B 00 13 10 5A 0D as nested (all must hold) matches.
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    t += "  <mime-type type=\"" + std::string(archive_mime_type) + "\">\n";
    t += "    <comment>" + xml_escape(comment_en) + "</comment>\n";
    t += "    <comment xml:lang=\"ru\">" + xml_escape(comment_ru) + "</comment>\n";
    t += "    <icon name=\"" + std::string(icon_name) + "\"/>\n";
    t += "    <glob pattern=\"*.ss5\"/>\n"
         "    <magic priority=\"60\">\n"
         "      <match type=\"big32\" offset=\"0\" value=\"0x2c9b0013\">\n"
         "        <match type=\"big16\" offset=\"4\" value=\"0x105a\">\n"
         "          <match type=\"byte\" offset=\"6\" value=\"0x0d\"/>\n"
         "        </match>\n"
         "      </match>\n"
         "    </magic>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
    return t;
}

std::string_view icon_svg() { return k_icon_svg; }

} // namespace installer

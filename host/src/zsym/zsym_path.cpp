/*
 * Joins the texts of a path's symbols with a separator, optionally putting one in front; an empty
 * path gives empty text even then.
 */
#include <zsym/zsym_path.h>

std::string ZSYM_PATH::to_string(const std::string& separator, bool leading) const
{
    std::string text;
    for (size_t i = 0; i < m_symbols.size(); ++i) {
        if (i > 0 || leading)
            text += separator;
        text += m_symbols[i].cname();
    }
    return text;
}

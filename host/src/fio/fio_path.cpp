/*
 * Strips the directory and the last extension from a path: "a/b.tar.gz" gives "b.tar", while ".rc"
 * keeps its leading dot.
 */
#include <fio/fio_path.h>

std::string FIO_PATH::base() const
{
    const size_t slash = m_path.find_last_of('/');
    std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name;
}

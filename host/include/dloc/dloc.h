// Device location translators: one per part, made on request and kept for the life of the
// process (they turn the device database's locations into names and back; nothing of ours asks
// them anything yet).
#pragma once

#include <dev/dev_part.h>

class DLOC_TRANSLATOR {
public:
    explicit DLOC_TRANSLATOR(DEV_PART_ENUM part) : m_part(part) {}
    DEV_PART_ENUM get_part_enum() const { return m_part; }

private:
    DEV_PART_ENUM m_part;
};

// The part's translator; null when none was made.
DLOC_TRANSLATOR* dloc_get_translator(DEV_PART_ENUM part);
// Makes the part's translator (journalled, category "dloc") and answers it; a part that has one
// keeps it, and that one is answered.
DLOC_TRANSLATOR* dloc_create_translator(DEV_PART_ENUM part);

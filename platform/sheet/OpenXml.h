#pragma once
// Names the .xlsx reader and writer share: namespaces, relationship types,
// and the spelling of alignments.

#include <QString>

#include "platform/sheet/CellFormat.h"

namespace sheet::openxml {

inline const QString mainNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
inline const QString relationshipNamespace
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
inline const QString packageRelationshipNamespace
    = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
inline const QString officeDocumentType = relationshipNamespace + QStringLiteral("/officeDocument");
inline const QString worksheetType = relationshipNamespace + QStringLiteral("/worksheet");
inline const QString stylesType = relationshipNamespace + QStringLiteral("/styles");
inline const QString sharedStringsType = relationshipNamespace + QStringLiteral("/sharedStrings");

// Alignment names in the order of HorizontalAlignment.
inline const char* const alignmentNames[]
    = { "general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed" };

}

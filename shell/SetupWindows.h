#pragma once
// Registers the windows of the company's setup: Custom Descriptions and the
// setup lists (standard texts, terms, retainage codes, delivery conditions,
// vendors' alternate addresses, job and vendor price lists), each over the
// central data module's files, so that their menu commands open them.
void RegisterSetupWindows();

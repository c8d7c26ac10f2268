// Texts both deliverables show. Windows-1251 texts are kept in the code as
// UTF-8 literals and converted at the boundary where bytes are required.
#pragma once

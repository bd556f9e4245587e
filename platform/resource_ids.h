// Program resource ids, declared once: the code, the build's embedding of resources/
// (cmake/Platform.cmake reads the lines below) and a resource compiler all use them.
// Plain defines, so that a resource script can include this file.
#pragma once

#define VELTRANO_RESOURCE_ICON 101   // icon-256.png
#define VELTRANO_RESOURCE_STAFF 102  // staff.png
#define VELTRANO_RESOURCE_LOGO 103   // logo.png

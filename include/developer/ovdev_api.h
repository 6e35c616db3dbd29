// Export macro of ovdev.dll.
#pragma once

#ifdef OVDEV_BUILD
#define OVDEV_API __declspec(dllexport)
#else
#define OVDEV_API __declspec(dllimport)
#endif

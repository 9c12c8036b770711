// The host face defines every platform operation out of line
// (platform_host.cpp), where the tests can watch it: nothing here.
#pragma once

// The identifiers of the mainframe family's parsers, for the tests that ask each of them.
#pragma once

// Drives the loops that run one check over the whole family: one hands damaged lines to every
// parser, another looks for a sample file per identifier. The strings serve both as the format to
// parse with and as the value expected from detection, so they must match exactly, including the
// two blanks after "MVS:" and "VSE:". A new entry joins both loops without further changes, and
// inline keeps it one array across the including files.
inline constexpr const char* kMainframeFamily[] = {"AS400",
                                                   "Bull GCOS7",
                                                   "Bull GCOS8",
                                                   "MVS",
                                                   "MVS:  Partitioned Data Set",
                                                   "MVS:  JES Queue Interface 1",
                                                   "MVS:  JES Queue Interface 2",
                                                   "Connect:Express for OS/390",
                                                   "Stratus VOS",
                                                   "Tandem NonStop Guardian",
                                                   "Unisys Clearpath",
                                                   "VM Virtual Reader",
                                                   "VM/BFS",
                                                   "VM/CMS",
                                                   "VSE:  Library",
                                                   "VSE:  PowerQueue",
                                                   "VSE:  Root Directory",
                                                   "VSE:  Sublibrary",
                                                   "VSE:  VSAM Catalog",
                                                   "VSE:  VTOC"};

#pragma once

class AppRegistry;
class CodeSeal;
class RunningApps;
class Trash;
class Workspace;
class ZipExpander;

// The OS facilities the updater works with, injected as one bundle so tests
// can hand in fakes. The objects must outlive whoever holds this.
struct Platform {
    const Workspace& workspace;
    const RunningApps& running;
    const Trash& trash;
    const ZipExpander& zip;
    const CodeSeal& seal;
    const AppRegistry& registry;
};

import { Suspense, useEffect, useState } from "react";
import { Outlet, useLocation, useNavigate } from "react-router-dom";
import { isTypingTarget, shortcutAction } from "./shortcuts";
import { ShortcutHelp } from "./ShortcutHelp";
import { Sidebar } from "./Sidebar";
import { FullSpinner } from "../ui/spinner";
import { ScreenBoundary } from "./ScreenBoundary";
import { preloadAllScreens } from "../../routes";

export function AppShell() {
  const navigate = useNavigate();
  const [helpOpen, setHelpOpen] = useState(false);
  const { pathname } = useLocation();

  // Once the first screen is up, the others' code loads in idle time.
  useEffect(() => {
    const timer = window.setTimeout(() => void preloadAllScreens(), 300);
    return () => window.clearTimeout(timer);
  }, []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (isTypingTarget(document.activeElement)) return;
      const action = shortcutAction(event);
      if (!action) return;
      event.preventDefault();
      if (action.kind === "go") navigate(action.path);
      else setHelpOpen((open) => !open);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [navigate]);

  return (
    <div className="flex h-screen overflow-hidden">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <main className="flex min-h-0 flex-1 flex-col overflow-y-auto">
          {/* A new screen starts without the failure of the one before. */}
          <ScreenBoundary key={pathname}>
            <Suspense fallback={<FullSpinner />}>
              <Outlet />
            </Suspense>
          </ScreenBoundary>
        </main>
      </div>
      <ShortcutHelp open={helpOpen} onOpenChange={setHelpOpen} />
    </div>
  );
}

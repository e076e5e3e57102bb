import { Menu } from "lucide-react";
import type { ReactNode } from "react";
import { toggleSidebar } from "../../store/appState";
import { Button } from "./button";

export interface PageHeaderProps {
  title: string;
  actions?: ReactNode;
}

export function PageHeader({ title, actions }: PageHeaderProps) {
  return (
    // When the title and the buttons do not fit side by side (a long title in a narrow window),
    // the buttons move to a second line instead of cutting the title short.
    <header className="flex min-h-14 shrink-0 flex-wrap items-center gap-x-3 gap-y-2 border-b px-4 py-2">
      <Button variant="ghost" size="icon" aria-label="Seitenleiste ein- oder ausklappen" onClick={toggleSidebar}>
        <Menu />
      </Button>
      <h1 className="min-w-0 truncate text-lg font-semibold" title={title}>
        {title}
      </h1>
      {actions && <div className="ml-auto flex shrink-0 items-center gap-2">{actions}</div>}
    </header>
  );
}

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
    <header className="flex h-14 shrink-0 items-center gap-3 border-b px-4">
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
